#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

namespace varnel {

// Every failure the core reports is one of these. The message is complete and
// meant for the user: it names the file and the cause.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A file could not be opened, read, created or written.
class FileError : public Error {
public:
    FileError(const std::filesystem::path& file, const std::string& cause);
    FileError(const std::string& message) : Error(message) {}
};

// A decoder or encoder refused the data or its settings.
class MediaError : public Error {
public:
    MediaError(const std::filesystem::path& file, const std::string& cause);
    MediaError(const std::string& message) : Error(message) {}
};

// An encoder or component was configured with a value it cannot take.
class SettingsError : public Error {
public:
    using Error::Error;
};

// "Cannot open /music/a.ogg: not an Ogg stream"
std::string describe(const std::string& action, const std::filesystem::path& file,
                     const std::string& cause);

// The text of an errno value, e.g. "No such file or directory".
std::string errnoText(int err);

}  // namespace varnel
