varnel_add_test(test_gui_tags gui/tags LIBS varnel_gui_tags varnel_convert Qt6::Test GUI)
