add_executable(fuzz_vorbis ${CMAKE_CURRENT_LIST_DIR}/VorbisFuzzer.cpp)
target_link_libraries(fuzz_vorbis PRIVATE varnel_tags)
target_link_options(fuzz_vorbis PRIVATE -fsanitize=fuzzer)
