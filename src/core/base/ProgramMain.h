#pragma once

#include <cstdio>
#include <exception>
#include <new>
#include <utility>

namespace varnel {

// Runs the body of a program's main(). An exception that nothing else caught
// ends the program with its message on standard error and status 1, never
// with an abort: "varnel-cli: out of memory".
template <class Body>
int runProgram(const char* program, Body&& body) noexcept {
    try {
        return std::forward<Body>(body)();
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "%s: out of memory\n", program);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", program, e.what());
    } catch (...) {
        std::fprintf(stderr, "%s: stopped by an unknown error\n", program);
    }
    return 1;
}

}  // namespace varnel
