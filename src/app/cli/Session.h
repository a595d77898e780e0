#pragma once

#include <functional>
#include <memory>
#include <string>

#include "cli/Commands.h"
#include "convert/ConversionSession.h"

namespace varnel::cli {

// A conversion session on the chosen settings file.
std::unique_ptr<ConversionSession> openSession(const CommonOptions& common,
                                               ConversionSession::Callbacks callbacks);

// Adds each argument as Add files or Add folder would. A folder argument that
// gives no row is told through `inform` ("no files to convert in x.mp3").
void addArguments(JobList& jobs, const std::vector<std::string>& arguments,
                  const std::function<void(const std::string&)>& inform);

// A text for one line of output: control characters and backslashes escaped
// as in C ("\n", "\t", "\x1b", "\\"), so that every row stays one line.
std::string lineSafe(const std::string& text);

}  // namespace varnel::cli
