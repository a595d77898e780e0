varnel_add_test(test_tags_wma core/tags/wma LIBS varnel_tags)
