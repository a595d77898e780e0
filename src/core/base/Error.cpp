#include "base/Error.h"

#include <cstring>
#include <string_view>

namespace varnel {

std::string describe(const std::string& action, const std::filesystem::path& file,
                     const std::string& cause) {
    std::string text = action;
    if (!file.empty()) {
        text += text.empty() ? "" : " ";
        // A NUL would end the message wherever it is read as a C string, the
        // name and the cause cut off with it: it is written out as \0.
        for (const char c : file.native()) {
            text += c == '\0' ? std::string_view("\\0") : std::string_view(&c, 1);
        }
    }
    if (!cause.empty()) {
        text += ": " + cause;
    }
    return text;
}

FileError::FileError(const std::filesystem::path& file, const std::string& cause)
    : Error(describe("", file, cause)) {}

MediaError::MediaError(const std::filesystem::path& file, const std::string& cause)
    : Error(describe("", file, cause)) {}

std::string errnoText(int err) {
    char buffer[256];
    // GNU strerror_r may return a static string instead of filling the buffer.
    const char* text = strerror_r(err, buffer, sizeof buffer);
    return text;
}

}  // namespace varnel
