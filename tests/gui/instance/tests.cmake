varnel_add_test(test_gui_instance gui/instance LIBS varnel_gui_instance Qt6::Test GUI)
