add_executable(fuzz_manifest ${CMAKE_CURRENT_LIST_DIR}/ManifestFuzzer.cpp)
target_link_libraries(fuzz_manifest PRIVATE varnel_convert)
target_link_options(fuzz_manifest PRIVATE -fsanitize=fuzzer)
