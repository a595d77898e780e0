/*
 * Lists the rows the arguments expand to, either as tab-separated text or as a JSON array. A
 * session is opened with callbacks that only collect messages and count unsupported files.
 * addArguments fills the job list, and rows whose playing time is zero or less are counted as
 * unmeasured. All messages go to standard error only after the listing, so standard output carries
 * the listing alone. The exit status is 0 only when every file was supported and measured and
 * there was at least one row.
 */
#include <iostream>

#include "cli/Commands.h"
#include "cli/Session.h"

namespace varnel::cli {
namespace {

// What the row's picture is, never its bytes.
std::string pictureJson(const std::optional<CoverPicture>& picture) {
    // A row without a picture gives JSON null.
    if (!picture) {
        return "null";
    }
    return "{\"mime\": " + jsonString(picture->Mime) +
           ", \"size\": " + std::to_string(picture->Size) + "}";
}

}  // namespace

int runList(const CommonOptions& common, const ListOptions& options) {
    int unsupported = 0;
    std::vector<std::string> messages;
    auto session = openSession(
        common, ConversionSession::Callbacks{
                    nullptr,
                    [&](const std::string& text) {
                        // Each unsupported file makes the exit status 1.
                        ++unsupported;
                        messages.push_back(text);
                    },
                    nullptr,
                    nullptr,
                    [&](const std::string& text) { messages.push_back("warning: " + text); },
                });
    JobList& jobs = session->jobs();
    addArguments(jobs, options.files, [&](const std::string& text) { messages.push_back(text); });
    // A video that could not be measured stays listed, marked, and the run
    // does not count as clean.
    int unmeasured = 0;
    for (int i = 0; i < jobs.count(); ++i) {
        // A duration of zero or less counts as not measured.
        if (jobs.info(i).Duration <= 0) {
            ++unmeasured;
            messages.push_back(jobs.row(i).path + ": the playing time could not be measured");
        }
    }

    if (options.json) {
        std::cout << "[";
        for (int i = 0; i < jobs.count(); ++i) {
            const JobRow& row = jobs.row(i);
            const AudioFileinfo& info = jobs.info(i);
            // The first object opens with "\n " and later ones with ",\n ", which gives one object
            // per line.
            std::cout << (i ? ",\n " : "\n ") << "{\"caption\": " << jsonString(row.caption)
                      << ", \"path\": " << jsonString(row.path)
                      << ", \"time\": " << jsonString(row.time)
                      << ", \"size\": " << jsonString(row.size)
                      << ", \"status\": " << jsonString(row.status)
                      << ", \"duration\": " << info.Duration
                      << ", \"measured\": " << (info.Duration > 0 ? "true" : "false")
                      << ", \"title\": " << jsonString(info.Title)
                      << ", \"artist\": " << jsonString(info.Artist)
                      << ", \"album\": " << jsonString(info.Album)
                      << ", \"year\": " << jsonString(info.Year)
                      << ", \"comment\": " << jsonString(info.Comment)
                      << ", \"genre\": " << jsonString(info.Genre)
                      << ", \"track\": " << jsonString(info.Track)
                      << ", \"trackTotal\": " << jsonString(info.TrackTotal)
                      << ", \"disc\": " << jsonString(info.Disc)
                      << ", \"discTotal\": " << jsonString(info.DiscTotal)
                      << ", \"albumArtist\": " << jsonString(info.AlbumArtist)
                      << ", \"composer\": " << jsonString(info.Composer)
                      << ", \"picture\": " << pictureJson(info.Picture) << "}";
        }
        // An empty list prints "[]" on one line.
        std::cout << (jobs.count() ? "\n]\n" : "]\n");
    } else {
        for (int i = 0; i < jobs.count(); ++i) {
            const JobRow& row = jobs.row(i);
            const AudioFileinfo& info = jobs.info(i);
            std::cout << lineSafe(row.caption) << '\t' << lineSafe(row.path) << '\t'
                      << (info.Duration > 0 ? row.time : row.time + " (not measured)") << '\t'
                      << row.size << '\t' << row.status << '\n';
            // Text output shows only these five tags, and only the non-empty ones, indented under
            // the row.
            const std::pair<const char*, const std::string*> tags[] = {
                {"Title", &info.Title},     {"Artist", &info.Artist}, {"Album", &info.Album},
                {"Comment", &info.Comment}, {"Genre", &info.Genre},
            };
            for (const auto& [name, value] : tags) {
                if (!value->empty()) {
                    std::cout << "    " << name << ": " << lineSafe(*value) << '\n';
                }
            }
        }
    }
    for (const std::string& message : messages) {
        std::cerr << "varnel-cli: " << lineSafe(message) << '\n';
    }
    // Any unsupported or unmeasured file, or an empty list, gives status 1.
    return unsupported == 0 && unmeasured == 0 && jobs.count() > 0 ? 0 : 1;
}

}  // namespace varnel::cli
