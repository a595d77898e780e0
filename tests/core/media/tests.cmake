varnel_add_test(test_media core/media LIBS varnel_media)
