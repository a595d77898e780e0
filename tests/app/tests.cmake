varnel_add_test(test_cli app/cli LIBS varnel_base varnel_theme)
add_dependencies(test_cli varnel-cli)
target_compile_definitions(test_cli PRIVATE VARNEL_CLI="$<TARGET_FILE:varnel-cli>")
