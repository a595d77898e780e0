find_package(GTest REQUIRED)
include(GoogleTest)

# varnel_add_test(NAME DIR LIBS ... [GUI])
# One test executable per area: every .cpp in DIR plus the shared test support.
function(varnel_add_test name dir)
    cmake_parse_arguments(ARG "GUI" "" "LIBS" ${ARGN})
    if(ARG_UNPARSED_ARGUMENTS OR NOT IS_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}/${dir}")
        message(FATAL_ERROR "varnel_add_test(${name}): no test folder ${dir} ${ARG_UNPARSED_ARGUMENTS}")
    endif()
    file(GLOB sources CONFIGURE_DEPENDS "${dir}/*.cpp")
    if(NOT sources)
        return()
    endif()
    add_executable(${name} ${sources})
    if(ARG_GUI)
        # GUI tests start a QApplication with fixed style and font, so pixels are stable.
        target_link_libraries(${name} PRIVATE ${ARG_LIBS} varnel_test_support varnel_gui_test_main)
        set_target_properties(${name} PROPERTIES AUTOMOC ON)
    else()
        target_link_libraries(${name} PRIVATE ${ARG_LIBS} varnel_test_support GTest::gtest_main)
    endif()
    target_compile_definitions(${name} PRIVATE
        VARNEL_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
        VARNEL_BINARY_DIR="${PROJECT_BINARY_DIR}")
    # One variable at most: gtest_discover_tests spreads a list over the
    # properties, so a second variable would become a property name and the
    # timeout after it would be lost. The GUI test main sets the rest.
    set(env "")
    if(ARG_GUI)
        set(env "QT_QPA_PLATFORM=offscreen")
    endif()
    gtest_discover_tests(${name}
        DISCOVERY_TIMEOUT 60
        PROPERTIES ENVIRONMENT "${env}" TIMEOUT 600)
endfunction()
