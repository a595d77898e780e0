add_executable(fuzz_flac ${CMAKE_CURRENT_LIST_DIR}/FlacFuzzer.cpp)
target_link_libraries(fuzz_flac PRIVATE varnel_tags)
target_link_options(fuzz_flac PRIVATE -fsanitize=fuzzer)
