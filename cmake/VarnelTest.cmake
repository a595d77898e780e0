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
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} varnel_test_support GTest::gtest_main)
    target_compile_definitions(${name} PRIVATE
        VARNEL_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
        VARNEL_BINARY_DIR="${PROJECT_BINARY_DIR}")
    set(env "")
    if(ARG_GUI)
        set(env "QT_QPA_PLATFORM=offscreen")
    endif()
    gtest_discover_tests(${name}
        DISCOVERY_TIMEOUT 60
        PROPERTIES ENVIRONMENT "${env}" TIMEOUT 600)
endfunction()
