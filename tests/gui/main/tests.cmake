varnel_add_test(test_gui_main gui/main LIBS varnel_gui varnel_core Qt6::Test GUI)
# The window under test finds its skin and help page in the build tree.
add_dependencies(test_gui_main varnel_default_skin varnel_data)
# Every window on a 1280 x 800 screen at twice the size: 640 x 400 pixels of room.
file(WRITE "${PROJECT_BINARY_DIR}/tests/small-screen.json"
    [=[{ "screens": [ { "name": "small", "x": 0, "y": 0, "width": 1280, "height": 800,
                    "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1 } ] }]=])
add_test(NAME gui_main_small_screen
    COMMAND test_gui_main --gtest_filter=MainWindowSize.EveryWindowFitsTheScreen)
set_tests_properties(gui_main_small_screen PROPERTIES TIMEOUT 300 ENVIRONMENT
    "QT_QPA_PLATFORM=offscreen:configfile=${PROJECT_BINARY_DIR}/tests/small-screen.json;QT_SCALE_FACTOR=2")
if(TARGET varnel)
    add_test(NAME gui_main_x11_smoke
        COMMAND "${CMAKE_CURRENT_SOURCE_DIR}/gui/main/x11-smoke" "$<TARGET_FILE:varnel>"
                "${PROJECT_BINARY_DIR}/tests/x11-smoke")
    set_tests_properties(gui_main_x11_smoke PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
    add_test(NAME gui_main_install_layout
        COMMAND "${CMAKE_CURRENT_SOURCE_DIR}/gui/main/install-layout" "${PROJECT_BINARY_DIR}"
                "${PROJECT_VERSION}")
    set_tests_properties(gui_main_install_layout PROPERTIES TIMEOUT 180)
endif()
# The window as a child process that a test kills during a batch.
add_executable(varnel_list_child gui/main/child/ListChild.cpp)
target_link_libraries(varnel_list_child PRIVATE varnel_gui varnel_core)
add_dependencies(test_gui_main varnel_list_child)
target_compile_definitions(test_gui_main PRIVATE VARNEL_LIST_CHILD="$<TARGET_FILE:varnel_list_child>")
