# The kept job list's reader, built from its own source over the base library
# so that the fuzzer needs none of the media code; seeds come from the job
# list tests.
add_executable(fuzz_joblist ${CMAKE_CURRENT_LIST_DIR}/JobListFuzzer.cpp
    ${PROJECT_SOURCE_DIR}/src/core/joblist/JobListFile.cpp)
target_include_directories(fuzz_joblist PRIVATE ${PROJECT_SOURCE_DIR}/src/core)
target_link_libraries(fuzz_joblist PRIVATE varnel_base)
target_link_options(fuzz_joblist PRIVATE -fsanitize=fuzzer)
