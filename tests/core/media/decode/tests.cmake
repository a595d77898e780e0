varnel_add_test(test_media_decode core/media/decode LIBS varnel_media)
