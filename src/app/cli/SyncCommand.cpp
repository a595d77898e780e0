/*
 * Mirrors a library folder into a mirror folder. runSync checks the two folders and takes a lock
 * on the mirror unless this is a dry run. It reads the mirror's manifest of outputs and sources,
 * scans the library, and queues only sources that have no manifest entry or that upToDate rejects.
 * A ConversionSession converts them, and its callbacks share the progress line, the counts and a
 * row-to-output map. Each finished or skipped row is then recorded in the manifest. Covers are
 * copied beside the outputs made from their folder, and --delete removes outputs whose source is
 * gone. The manifest is written back last, and a dry run prints each step instead of doing it.
 */
#include <filesystem>
#include <iostream>
#include <map>
#include <set>

#include "base/Error.h"
#include "cli/Commands.h"
#include "cli/Interrupt.h"
#include "cli/Progress.h"
#include "cli/Session.h"
#include "convert/LibrarySync.h"
#include "convert/OutputFormats.h"
#include "joblist/JobTexts.h"
#include "settings/SettingsKeys.h"

namespace fs = std::filesystem;

namespace varnel::cli {
namespace {

// Tallies for the closing summary. failed rises from the session's error callback, from rows that
// end failed and from cover copies that throw.
struct Counts {
    int converted = 0;
    int skipped = 0;
    int failed = 0;
    int covers = 0;
    int removed = 0;
};

// The library and the mirror as real folders, never one inside the other's
// way: a mirror inside the library is left out of the walk, a library inside
// the mirror (or the same folder) is refused.
std::pair<fs::path, fs::path> checkedFolders(const SyncOptions& options) {
    // Through ec, a path that cannot be examined reads as "not a folder" and does not throw from
    // is_directory.
    std::error_code ec;
    if (!fs::is_directory(options.library, ec)) {
        throw FileError(options.library, "not a folder");
    }
    // The real path, with links and relative parts resolved, so the comparison below is by real
    // location.
    const fs::path library = fs::canonical(options.library);
    // A dry run creates nothing, so the mirror may not exist. weakly_canonical below still
    // resolves such a path.
    if (!options.dryRun) {
        fs::create_directories(options.mirror, ec);
        if (ec) {
            throw FileError(options.mirror, "cannot create the folder: " + ec.message());
        }
    }
    const fs::path mirror = fs::weakly_canonical(options.mirror);
    // Example: library /m/lib and mirror /m gives "lib", so the library is inside the mirror and
    // is refused. Mirror /m/lib/out gives "..", and a sibling /m/out gives "../lib"; both are
    // allowed.
    const fs::path inside = library.lexically_relative(mirror);
    if (library == mirror || (!inside.empty() && *inside.begin() != "..")) {
        throw FileError(options.mirror, "the library " + library.string() +
                                            " is in it: a mirror goes beside its library");
    }
    return {library, mirror};
}

}  // namespace

int runSync(const CommonOptions& common, const SyncOptions& options) {
    const int format = outputFormatNamed(options.format).index;
    const NamePattern pattern(options.namePattern);
    const auto [library, mirror] = checkedFolders(options);
    // The lock lives until runSync returns. A dry run writes nothing and takes none.
    std::optional<MirrorLock> lock;
    if (!options.dryRun) {
        lock.emplace(mirror);
    }
    MirrorManifest manifest = readManifest(mirror);
    // An untouched copy. Its entries are the targets of the pointers in made, and --delete uses it
    // to find outputs whose names changed.
    const MirrorManifest before = manifest;
    const LibraryScan scan = scanLibrary(library, mirror);

    // What each source made last time, to tell an unchanged one without reading it.
    std::map<std::string, const MirrorEntry*> made;
    // If a source has several entries, the last one in manifest order is the one compared.
    for (const auto& [output, entry] : before) {
        made[entry.source] = &entry;
    }
    Counts counts;
    std::vector<std::string> changed;
    // Sources that are up to date are counted here, and rows the converter itself skips are added
    // at the status check below.
    for (const std::string& source : scan.media) {
        const auto found = made.find(source);
        if (found != made.end() && upToDate(library, mirror, *found->second)) {
            ++counts.skipped;
        } else {
            // Full paths, while scan.media holds paths relative to the library.
            changed.push_back((library / source).string());
        }
    }

    Progress progress;
    std::map<int, std::string> outputs;
    // Set only once openSession has returned, so the stop callback checks it for null.
    ConversionSession* current = nullptr;
    auto session = openSession(
        common, ConversionSession::Callbacks{
                    [&current] {
                        if (interrupted && current != nullptr) {
                            current->converter().StopConverting();
                        }
                    },
                    [&](const std::string& text) {
                        progress.clear();
                        ++counts.failed;
                        std::cerr << "varnel-cli: " << lineSafe(text) << '\n';
                    },
                    [&](int value) { progress.show("syncing", value); },
                    [&outputs](int row, const std::string& file) { outputs[row] = file; },
                    [&progress](const std::string& text) {
                        progress.clear();
                        std::cerr << "varnel-cli: warning: " << lineSafe(text) << '\n';
                    },
                });
    current = session.get();
    JobList& jobs = session->jobs();
    BatchConverter& converter = session->converter();
    converter.setOutputFolder(mirror.string());
    converter.setFormatSource([format] { return format; });
    const OutputNaming naming{pattern, ExistingPolicy::ReplaceOlder};
    converter.setNamingSource([naming] { return naming; });
    converter.setKeepGoing(options.keepGoing);
    // A jobs value of 0 or less, meaning not given, uses one job a processor.
    converter.setJobs(options.jobs > 0 ? options.jobs : processorCount());
    jobs.addFilesFrom(library.string(), changed);

    // The row's path in the same library-relative form as scan.media and the manifest's sources.
    const auto relativeSource = [&](int row) {
        return fs::path(jobs.row(row).path).lexically_relative(library).string();
    };
    if (options.dryRun) {
        for (int row = 0; row < jobs.count(); ++row) {
            const BatchConverter::RowPlan plan = converter.planRow(row, format, naming);
            // A plan with no action, or with "replace", converts. Any other action is printed as a
            // skip.
            std::cout << (plan.action.empty() || plan.action == "replace" ? "convert\t" : "skip\t")
                      << lineSafe(jobs.row(row).path) << " \u2192 " << lineSafe(plan.outputFile)
                      << '\n';
        }
    }

    std::string failure;
    // With no changed source, the converter is not run at all. InterruptAsStop lives only for
    // ConvertAll.
    if (!options.dryRun && jobs.count() > 0) {
        const InterruptAsStop interruptAsStop;
        try {
            converter.ConvertAll();
        } catch (const ConversionError& e) {
            // A ConversionError is kept and not rethrown, so finished rows are still recorded and
            // the manifest is still written.
            failure = e.what();
        }
    }
    progress.clear();
    const std::string extension = BatchConverter::outputExtension(format);
    for (int row = 0; !options.dryRun && row < jobs.count(); ++row) {
        const std::string& status = jobs.row(row).status;
        const std::string source = relativeSource(row);
        if (status == kStatusFinish) {
            ++counts.converted;
        } else if (status == kStatusSkipped) {
            ++counts.skipped;
        } else if (status == kStatusFailed) {
            ++counts.failed;
            // A failed row leaves the manifest as it was, so its old entry, if any, remains.
            continue;
        } else if (status == kStatusStopped) {
            // A mirror holds whole files only: a cut one would pass for done
            // at the next sync, being newer than its source.
            if (const auto output = outputs.find(row); output != outputs.end()) {
                std::error_code ec;
                fs::remove(output->second, ec);
            }
            continue;
        } else {
            continue;  // not reached before a Ctrl-C or a failure ended the run
        }
        // A row that never reported an output, such as a skipped one, is recorded under the name
        // the converter plans with this format's extension.
        const auto output = outputs.find(row);
        const fs::path file = output != outputs.end() ? fs::path(output->second)
                                                      : converter.plannedOutputFile(row, extension);
        // A source whose output moved (a changed tag) leaves its old one to --delete.
        for (auto it = manifest.begin(); it != manifest.end();) {
            // Erases every other entry of this source. The old file stays on disk, and the second
            // --delete loop finds it through before.
            it = it->second.source == source && mirror / it->first != file ? manifest.erase(it)
                                                                           : std::next(it);
        }
        recordOutput(library, mirror, source, file, manifest);
    }

    // A folder's cover goes beside the outputs made from that folder.
    std::map<fs::path, std::set<fs::path>> outputFolders;
    for (const auto& [output, entry] : manifest) {
        outputFolders[fs::path(entry.source).parent_path()].insert(fs::path(output).parent_path());
    }
    for (const std::string& cover : scan.covers) {
        const fs::path folder = fs::path(cover).parent_path();
        // operator[] gives an empty set for a folder that made no outputs, so its cover is not
        // copied.
        for (const fs::path& target : outputFolders[folder]) {
            const fs::path copy = mirror / target / fs::path(cover).filename();
            if (options.dryRun) {
                std::cout << "copy\t" << lineSafe((library / cover).string()) << " \u2192 "
                          << lineSafe(copy.string()) << '\n';
                continue;
            }
            try {
                // The count rises only when copyCover returns true, but the cover is recorded
                // either way.
                counts.covers += copyCover(library / cover, copy) ? 1 : 0;
                recordOutput(library, mirror, cover, copy, manifest);
            } catch (const Error& e) {
                ++counts.failed;
                std::cerr << "varnel-cli: " << lineSafe(e.what()) << '\n';
            }
        }
    }

    // Deletion runs only after a run with no ConversionError and no interrupt, so an incomplete
    // run never removes anything.
    if (options.remove && failure.empty() && !interrupted) {
        const std::set<std::string> present = [&] {
            std::set<std::string> all(scan.media.begin(), scan.media.end());
            all.insert(scan.covers.begin(), scan.covers.end());
            return all;
        }();
        // Entries whose source is neither a scanned medium nor a cover are removed from disk and
        // from the manifest. A dry run only prints them.
        for (auto it = manifest.begin(); it != manifest.end();) {
            if (present.count(it->second.source) != 0) {
                ++it;
                continue;
            }
            if (options.dryRun) {
                std::cout << "delete\t" << lineSafe((mirror / it->first).string()) << '\n';
                ++it;
                continue;
            }
            counts.removed += removeOutput(mirror, it->second) ? 1 : 0;
            it = manifest.erase(it);
        }
        // Outputs a source made before its tags changed its name.
        for (const auto& [output, entry] : before) {
            // Entries in before but no longer in the manifest while their source still exists are
            // the renamed outputs erased above. A dry run neither removes nor prints these.
            if (manifest.count(output) == 0 && present.count(entry.source) != 0 &&
                !options.dryRun) {
                counts.removed += removeOutput(mirror, entry) ? 1 : 0;
            }
        }
    }
    if (!options.dryRun) {
        // Written even after failures, so that rows finished in this run count as done next time.
        writeManifest(mirror, manifest);
    }

    if (!failure.empty()) {
        std::cerr << "varnel-cli: " << lineSafe(failure) << '\n';
    }
    for (const ConversionError& e : converter.failures()) {
        std::cerr << "varnel-cli: " << lineSafe(e.what()) << '\n';
    }
    if (options.dryRun) {
        // jobs.count() is every queued source, including rows the plan shows as skip.
        std::cout << "would convert " << jobs.count() << ", up to date " << counts.skipped << '\n';
        return 0;
    }
    std::cout << "converted " << counts.converted << ", skipped " << counts.skipped << ", failed "
              << counts.failed;
    if (counts.covers > 0) {
        std::cout << ", covers copied " << counts.covers;
    }
    if (options.remove) {
        std::cout << ", removed " << counts.removed;
    }
    std::cout << '\n';
    if (interrupted) {
        // 128 plus SIGINT's number, the usual shell status for a Ctrl-C.
        return 130;
    }
    return counts.failed == 0 && failure.empty() ? 0 : 1;
}

}  // namespace varnel::cli
