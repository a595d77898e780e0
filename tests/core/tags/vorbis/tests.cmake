varnel_add_test(test_tags_vorbis core/tags/vorbis LIBS varnel_tags)
