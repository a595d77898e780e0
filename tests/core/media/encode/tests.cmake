varnel_add_test(test_media_encode core/media/encode LIBS varnel_media varnel_settings)
