add_executable(fuzz_theme ${CMAKE_CURRENT_LIST_DIR}/ThemeFuzzer.cpp)
target_link_libraries(fuzz_theme PRIVATE varnel_theme)
target_link_options(fuzz_theme PRIVATE -fsanitize=fuzzer)
