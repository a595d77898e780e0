/*
 * Holds the helpers the commands share. openSession builds a settings store from the given file or
 * the default location, wraps it in a started ConversionSession, and hands the session to its
 * caller. addArguments turns command-line arguments into job rows, keeping argument order.
 * namingWith returns a function that lays a given name pattern and existing-file policy over the
 * stored naming. lineSafe escapes text for one terminal line, and jsonString quotes text as a JSON
 * string.
 */
#include "cli/Session.h"

#include <cstdio>
#include <filesystem>
#include <utility>

#include "settings/FileSettingsStore.h"

namespace fs = std::filesystem;

namespace varnel::cli {

std::unique_ptr<ConversionSession> openSession(const CommonOptions& common,
                                               ConversionSession::Callbacks callbacks) {
    auto store = common.settingsFile.empty()
                     ? std::make_unique<FileSettingsStore>()
                     : std::make_unique<FileSettingsStore>(fs::path(common.settingsFile));
    auto session = std::make_unique<ConversionSession>(std::move(store), std::move(callbacks));
    // The session is started before it is returned, so callers never see one that has not been
    // started.
    session->startUp();
    return session;
}

void addArguments(JobList& jobs, const std::vector<std::string>& arguments,
                  const std::function<void(const std::string&)>& inform, bool recursive) {
    // Files in a row go in as one add, measured together on the workers.
    std::vector<std::string> files;
    // exchange empties the pending list, so each file is added once.
    const auto addFiles = [&] { jobs.addFiles(std::exchange(files, {})); };
    for (const std::string& argument : arguments) {
        std::error_code ec;
        // With an error_code, a path that cannot be checked counts as not a folder and is queued
        // as a file.
        if (fs::is_directory(argument, ec)) {
            // Pending files go in before the folder, so "a.mp3 dir b.mp3" gives a.mp3, then the
            // folder's files, then b.mp3.
            addFiles();
            const int before = jobs.count();
            jobs.addFolder(argument, recursive);
            // Reported only when the folder added no row and an inform function was given.
            if (jobs.count() == before && inform) {
                inform("no files to convert in " + argument);
            }
        } else {
            files.push_back(argument);
        }
    }
    addFiles();
}

std::function<OutputNaming()> namingWith(const ConversionSession& session,
                                         const std::optional<std::string>& pattern,
                                         const std::optional<std::string>& existing) {
    std::optional<NamePattern> givenPattern;
    if (pattern) {
        // The pattern and policy are parsed once, here, rather than on each call.
        givenPattern = NamePattern(*pattern);
    }
    std::optional<ExistingPolicy> givenPolicy;
    if (existing) {
        givenPolicy = parseExistingPolicy(*existing);
    }
    // session is captured by reference, so it must outlive the returned function.
    return [&session, givenPattern, givenPolicy] {
        // The stored pattern is not needed, and not checked, when one is given.
        OutputNaming naming = givenPattern && givenPolicy ? OutputNaming{} : session.naming();
        if (givenPattern) {
            naming.pattern = *givenPattern;
        }
        if (givenPolicy) {
            naming.existing = *givenPolicy;
        }
        return naming;
    };
}

std::string lineSafe(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        // Backslash, newline, carriage return and tab get their short escapes, so "a\tb" becomes a
        // backslash-t pair. Bytes from 0x80 up pass unchanged, which keeps UTF-8 intact.
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (u < 0x20 || u == 0x7F) {
                    char escaped[8];
                    // Other control bytes and DEL become \x and two hex digits, so ESC (0x1B)
                    // gives \x1b.
                    std::snprintf(escaped, sizeof escaped, "\\x%02x", u);
                    out += escaped;
                } else {
                    out += c;
                }
        }
    }
    return out;
}

std::string jsonString(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (u < 0x20) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
                    out += escaped;
                } else {
                    out += c;
                }
        }
    }
    return out + "\"";
}

}  // namespace varnel::cli
