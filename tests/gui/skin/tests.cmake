varnel_add_test(test_skin gui/skin LIBS varnel_skin Qt6::Test GUI)
if(TARGET gallery)
    # The library outside the offscreen platform: a real X server and window manager.
    add_test(NAME gallery_x11_smoke
        COMMAND sh "${CMAKE_CURRENT_SOURCE_DIR}/gui/skin/X11SmokeTest.sh" $<TARGET_FILE:gallery>
                "${CMAKE_CURRENT_BINARY_DIR}/x11-smoke")
    set_tests_properties(gallery_x11_smoke PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
endif()
