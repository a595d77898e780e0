/*
 * Two theme subcommands. pack reads a folder of images and values into ThemeData and writes it as
 * one theme file. dump inspects a theme file's bytes into a report and writes the data it could
 * read into a folder. Both print the same count summary.
 */
#include <iostream>

#include "base/Error.h"
#include "cli/Commands.h"
#include "theme/ThemeFile.h"
#include "theme/ThemeFolder.h"

namespace varnel::cli {

namespace {

// Adds an "s" except when n is 1: count(0, "image") gives "0 images" and count(1, "text") gives "1
// text".
std::string count(std::size_t n, const std::string& what) {
    return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

std::string counts(const theme::ThemeData& data) {
    return count(data.images.size(), "image") + ", " + count(data.integers.size(), "integer") +
           ", " + count(data.booleans.size(), "boolean") + ", " + count(data.texts.size(), "text");
}

}  // namespace

int runThemePack(const ThemeOptions& options) {
    const theme::ThemeData data = theme::readThemeFolder(options.folder);
    theme::writeThemeFile(options.file, data);
    std::cout << options.file << ": " << counts(data) << '\n';
    return 0;
}

int runThemeDump(const ThemeOptions& options) {
    const theme::ParseReport report =
        theme::inspectThemeFile(theme::readThemeFileBytes(options.file));
    // An invalid header stops the command, with the report's first problem as the reason.
    if (!report.headerValid) {
        throw FileError(options.file, "not a theme file: " + report.problems.front());
    }
    // A damaged file is written out as far as it reads; the damage is told, not fatal.
    for (const std::string& problem : report.problems) {
        std::cerr << "varnel-cli: warning: " << options.file << ": " << problem << '\n';
    }
    const std::vector<std::string> leftOut = theme::writeThemeFolder(options.folder, report.data);
    for (const std::string& entry : leftOut) {
        std::cerr << "varnel-cli: " << options.file << ": " << entry << '\n';
    }
    std::cout << options.folder << ": " << counts(report.data) << '\n';
    // Entries the folder writer left out are each reported and give exit status 1, even though the
    // rest was written.
    return leftOut.empty() ? 0 : 1;
}

}  // namespace varnel::cli
