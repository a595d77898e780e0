varnel_add_test(test_theme core/theme LIBS varnel_theme)
