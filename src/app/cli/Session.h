#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "cli/Commands.h"
#include "convert/ConversionSession.h"

namespace varnel::cli {

// A conversion session on the chosen settings file.
std::unique_ptr<ConversionSession> openSession(const CommonOptions& common,
                                               ConversionSession::Callbacks callbacks);

// Adds each argument as Add files or Add folder would (with its sub-folders
// when recursive). A folder argument that gives no row is told through
// `inform` ("no files to convert in x.mp3").
void addArguments(JobList& jobs, const std::vector<std::string>& arguments,
                  const std::function<void(const std::string&)>& inform, bool recursive = false);

// The stored naming with what the command line sets instead; the pattern is
// checked here, before any file is read.
std::function<OutputNaming()> namingWith(const ConversionSession& session,
                                         const std::optional<std::string>& pattern,
                                         const std::optional<std::string>& existing);

// A text for one line of output: control characters and backslashes escaped
// as in C ("\n", "\t", "\x1b", "\\"), so that every row stays one line.
std::string lineSafe(const std::string& text);

// A JSON string literal of a text, quotes included.
std::string jsonString(const std::string& text);

}  // namespace varnel::cli
