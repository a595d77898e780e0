varnel_add_test(test_gui_main gui/main LIBS varnel_gui varnel_core Qt6::Test GUI)
