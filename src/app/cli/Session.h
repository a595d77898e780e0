#pragma once

#include <memory>

#include "cli/Commands.h"
#include "convert/ConversionSession.h"

namespace varnel::cli {

// A conversion session on the chosen settings file.
std::unique_ptr<ConversionSession> openSession(const CommonOptions& common,
                                               ConversionSession::Callbacks callbacks);

// Adds each argument as Add files or Add folder would.
void addArguments(JobList& jobs, const std::vector<std::string>& arguments);

}  // namespace varnel::cli
