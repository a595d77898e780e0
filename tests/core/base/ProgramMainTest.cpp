// A program's main(): whatever escapes ends it with a message and status 1.
#include "base/ProgramMain.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

TEST(ProgramMain, AnExceptionEndsTheProgramWithItsMessage) {
    const struct {
        void (*body)();
        const char* told;
    } cases[] = {
        {[] { throw std::bad_alloc(); }, "prog: out of memory\n"},
        {[] { throw std::runtime_error("x.theme: gone"); }, "prog: x.theme: gone\n"},
        {[] { throw 7; }, "prog: stopped by an unknown error\n"},
    };
    // Each case throws a different kind of value from the body; runProgram turns it into one line
    // on stderr, prefixed with the program's name, and returns 1.
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        const int status = varnel::runProgram("prog", [&] {
            c.body();
            return 0;
        });
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.told);
        EXPECT_EQ(status, 1);
    }
    // A body that returns normally has its own status passed through, and nothing is written.
    testing::internal::CaptureStderr();
    EXPECT_EQ(varnel::runProgram("prog", [] { return 3; }), 3);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}
