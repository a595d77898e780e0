/*
 * Measures the loudness of every file the arguments expand to and prints each file's values, then
 * the values of all of them together as one album. measureAll runs the files on worker threads
 * that share an atomic index, and splits each file into parts when there are more processors than
 * files. Files that fail to measure leave an error message instead of a meter. The remaining
 * meters are printed with valuesText, or with valuesJson for JSON output, and combined through
 * LoudnessMeter::together. Messages go to standard error after the results. The exit status is 0
 * only when nothing failed and at least one file was measured.
 */
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <future>
#include <iostream>
#include <optional>
#include <thread>

#include "base/Error.h"
#include "cli/Commands.h"
#include "cli/Session.h"
#include "media/LoudnessMeter.h"

namespace varnel::cli {
namespace {

using media::Loudness;

// printf-style fixed decimals, so fixed(-14.236, 2) gives "-14.24".
std::string fixed(double value, int decimals) {
    char text[48];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// A JSON number, or null where there is no finite value.
std::string jsonNumber(double value, int decimals) {
    // NaN or an infinite value, such as a missing integrated loudness, prints as JSON null.
    return std::isfinite(value) ? fixed(value, decimals) : "null";
}

std::string valuesJson(const Loudness& values, media::PeakKind peakKind) {
    // Without an integrated loudness, the ReplayGain gain and the R128 gain become null, and
    // integrated goes through NaN to null.
    const bool loud = values.integrated.has_value();
    const double integrated = loud ? *values.integrated : NAN;
    std::string json =
        "\"integrated\": " + jsonNumber(integrated, 2) +
        ", \"peak\": " + jsonNumber(values.peak, 6) +
        ", \"peak_db\": " + jsonNumber(media::peakDb(values.peak), 2) +
        ", \"peak_kind\": " + (peakKind == media::PeakKind::True ? "\"true\"" : "\"sample\"") +
        ", \"range\": " + jsonNumber(values.range, 2);
    json += ", \"replaygain_gain\": ";
    json += loud ? jsonString(media::replayGainText(
                       media::gainToReference(integrated, media::kReplayGainReferenceLufs)))
                 : "null";
    // The ReplayGain peak is written in every case, as a JSON string.
    json += ", \"replaygain_peak\": " + jsonString(media::replayPeakText(values.peak));
    json += ", \"r128_gain\": ";
    // The R128 gain is written as an integer, not as text.
    json += loud ? std::to_string(media::r128GainQ78(integrated)) : "null";
    return json;
}

std::string valuesText(const Loudness& values, media::PeakKind peakKind) {
    const double peak = media::peakDb(values.peak);
    std::string text;
    if (values.integrated) {
        text = fixed(*values.integrated, 2) + " LUFS";
    } else {
        text = "no loudness (silent or shorter than 0.4 s)";
    }
    text += peakKind == media::PeakKind::True ? ", true peak " : ", sample peak ";
    // A peak whose dB value is not finite prints as "none".
    text += std::isfinite(peak) ? fixed(peak, 2) + " dBFS" : "none";
    text += ", range " + fixed(values.range, 2) + " LU";
    // The gain to the ReplayGain reference is shown only when there is an integrated loudness.
    if (values.integrated) {
        text += ", gain " + media::replayGainText(media::gainToReference(
                                *values.integrated, media::kReplayGainReferenceLufs));
        text += " (to " + fixed(media::kReplayGainReferenceLufs, 0) + " LUFS)";
    }
    return text;
}

// Holds either a meter or, when the measurement threw, the error text.
struct Measured {
    std::string path;
    std::optional<media::LoudnessMeter> meter;
    std::string error;  // without a meter
};

// Measures every row, as many at once as there are processors; a single long
// file is cut into that many parts instead.
std::vector<Measured> measureAll(const JobList& jobs, media::PeakKind peakKind) {
    std::vector<Measured> files(static_cast<std::size_t>(jobs.count()));
    for (std::size_t i = 0; i < files.size(); ++i) {
        files[i].path = jobs.row(static_cast<int>(i)).path;
    }
    if (files.empty()) {
        return files;
    }
    // hardware_concurrency may return 0, so at least 1 is used.
    const std::size_t processors = std::max(1u, std::thread::hardware_concurrency());
    // Spare processors go to each file: 8 processors and 2 files give 4 parts per file; 3 files
    // give 2; 10 files give 1.
    const int parts = static_cast<int>(std::max<std::size_t>(processors / files.size(), 1));
    std::atomic<std::size_t> next = 0;
    const auto work = [&] {
        // Each thread takes the next unclaimed index from the shared atomic counter, so every file
        // is measured by exactly one thread.
        for (std::size_t i = next++; i < files.size(); i = next++) {
            try {
                files[i].meter = media::measureFile(files[i].path, peakKind, {}, parts);
            } catch (const Error& e) {
                files[i].error = e.what();
            }
        }
    };
    std::vector<std::future<void>> workers;
    // min(processors, files) - 1 extra threads run, because the calling thread works too: 8
    // processors and 3 files give 2 async workers.
    for (std::size_t w = 1; w < std::min(processors, files.size()); ++w) {
        workers.push_back(std::async(std::launch::async, work));
    }
    work();
    // get waits for each worker and would rethrow anything it let escape.
    for (std::future<void>& worker : workers) {
        worker.get();
    }
    return files;
}

}  // namespace

int runLoudness(const CommonOptions& common, const LoudnessOptions& options) {
    int failed = 0;
    std::vector<std::string> messages;
    auto session = openSession(
        common, ConversionSession::Callbacks{
                    nullptr,
                    [&](const std::string& text) {
                        ++failed;
                        messages.push_back(text);
                    },
                    nullptr,
                    nullptr,
                    [&](const std::string& text) { messages.push_back("warning: " + text); },
                });
    JobList& jobs = session->jobs();
    addArguments(
        jobs, options.files,
        [&](const std::string& text) {
            ++failed;
            messages.push_back(text);
        },
        options.recursive);

    const media::PeakKind peakKind =
        options.samplePeak ? media::PeakKind::Sample : media::PeakKind::True;
    std::vector<std::string> paths;
    std::vector<media::LoudnessMeter> meters;
    // Successful and failed files are split apart, and paths stay paired with meters by index.
    for (Measured& file : measureAll(jobs, peakKind)) {
        if (file.meter) {
            meters.push_back(std::move(*file.meter));
            paths.push_back(std::move(file.path));
        } else {
            ++failed;
            messages.push_back(std::move(file.error));
        }
    }
    // The pointers are taken only after meters is complete, so no later growth can move the meters
    // they point at.
    std::vector<const media::LoudnessMeter*> all;
    for (const media::LoudnessMeter& meter : meters) {
        all.push_back(&meter);
    }

    if (options.json) {
        std::cout << "{\"files\": [";
        for (std::size_t i = 0; i < meters.size(); ++i) {
            std::cout << (i ? ",\n  " : "\n  ") << "{\"path\": " << jsonString(paths[i]) << ", "
                      << valuesJson(meters[i].result(), peakKind) << "}";
        }
        // With no meters the array closes at once and the album is null.
        std::cout << (meters.empty() ? "],\n" : "\n ],\n") << " \"album\": ";
        if (meters.empty()) {
            std::cout << "null";
        } else {
            // The album values come from all measured files together, not from averaging each
            // file's results.
            std::cout << "{\"files\": " << meters.size() << ", "
                      << valuesJson(media::LoudnessMeter::together(all), peakKind) << "}";
        }
        std::cout << "}\n";
    } else {
        for (std::size_t i = 0; i < meters.size(); ++i) {
            std::cout << lineSafe(paths[i]) << ": " << valuesText(meters[i].result(), peakKind)
                      << '\n';
        }
        if (!meters.empty()) {
            std::cout << "album of " << meters.size() << (meters.size() == 1 ? " file" : " files")
                      << ": " << valuesText(media::LoudnessMeter::together(all), peakKind) << '\n';
        }
    }
    for (const std::string& message : messages) {
        std::cerr << "varnel-cli: " << lineSafe(message) << '\n';
    }
    // One failure anywhere, or no measured file at all, gives status 1.
    return failed == 0 && !meters.empty() ? 0 : 1;
}

}  // namespace varnel::cli
