varnel_add_test(test_gui_settings gui/settings LIBS varnel_gui_settings varnel_gui_dialogs varnel_convert Qt6::Test GUI)
# One test converts with the settings file the dialog wrote, through the command line.
add_dependencies(test_gui_settings varnel-cli)
target_compile_definitions(test_gui_settings PRIVATE VARNEL_CLI="$<TARGET_FILE:varnel-cli>")
