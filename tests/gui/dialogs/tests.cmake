varnel_add_test(test_gui_dialogs gui/dialogs LIBS varnel_gui_dialogs Qt6::Test GUI)
