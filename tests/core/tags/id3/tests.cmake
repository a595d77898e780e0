varnel_add_test(test_tags_id3 core/tags/id3 LIBS varnel_tags)
