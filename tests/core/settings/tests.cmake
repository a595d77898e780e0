varnel_add_test(test_settings core/settings LIBS varnel_settings)
