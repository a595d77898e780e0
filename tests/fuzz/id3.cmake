add_executable(fuzz_id3 ${CMAKE_CURRENT_LIST_DIR}/Id3Fuzzer.cpp)
target_link_libraries(fuzz_id3 PRIVATE varnel_tags)
target_link_options(fuzz_id3 PRIVATE -fsanitize=fuzzer)
