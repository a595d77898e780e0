varnel_add_test(test_convert core/convert LIBS varnel_convert)
