add_executable(fuzz_dsp ${CMAKE_CURRENT_LIST_DIR}/DspFuzzer.cpp)
target_link_libraries(fuzz_dsp PRIVATE varnel_media)
target_link_options(fuzz_dsp PRIVATE -fsanitize=fuzzer)
