add_executable(fuzz_wma ${CMAKE_CURRENT_LIST_DIR}/WmaFuzzer.cpp)
target_link_libraries(fuzz_wma PRIVATE varnel_tags)
target_link_options(fuzz_wma PRIVATE -fsanitize=fuzzer)
