varnel_add_test(test_media_video core/media/video LIBS varnel_media)
