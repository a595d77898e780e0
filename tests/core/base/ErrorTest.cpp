#include <gtest/gtest.h>

#include <string>

#include "base/Error.h"
#include "base/RegularFile.h"

namespace varnel {
namespace {

using namespace std::string_literals;

// A message is read through what(), a C string: a NUL in a file's name would
// cut it there, taking the rest of the name and the cause with it.
TEST(Error, ANulInANameIsWrittenOutAndKeepsTheWholeMessage) {
    struct Case {
        std::string name;
        std::string shown;
    };
    const Case cases[] = {
        {"/music/a\0b.wav"s, "/music/a\\0b.wav"},
        {"/music/\0\0.wav"s, "/music/\\0\\0.wav"},
        {"/music/end\0"s, "/music/end\\0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(std::string(FileError(c.name, "the name holds a NUL character").what()),
                  c.shown + ": the name holds a NUL character");
        try {
            checkRegularFile(c.name);
            ADD_FAILURE() << "a name with a NUL was taken";
        } catch (const FileError& e) {
            EXPECT_EQ(std::string(e.what()), c.shown + ": the name holds a NUL character");
        }
    }
}

}  // namespace
}  // namespace varnel
