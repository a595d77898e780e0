if(VARNEL_BUILD_GUI)
    varnel_add_test(test_skinfile gui/skinfile LIBS varnel_skinfile Qt6::Test GUI)
    # The default skin's test reads the skin the build draws.
    add_dependencies(test_skinfile varnel_default_skin)
endif()
