varnel_add_test(test_tags core/tags LIBS varnel_tags)
