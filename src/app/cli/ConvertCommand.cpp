/*
 * Runs a conversion from the command line. runConvert opens a session whose callbacks feed a
 * shared Progress line, count unsupported files, record each row's output and relay warnings. It
 * then lays the given options over the stored settings on the converter and adds the arguments as
 * rows. A dry run only prints the plan. Otherwise RowWatcher is attached as the job list's
 * listener, so progress can name the running rows, and ConvertAll runs with Ctrl-C acting as Stop.
 * Afterwards one tab-separated line per row goes to standard output and failures go to standard
 * error. The exit status is 0 when every row produced or kept an output, 130 after Ctrl-C, and 1
 * otherwise.
 */
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <iostream>
#include <map>
#include <set>

#include "cli/Commands.h"
#include "cli/Interrupt.h"
#include "cli/Progress.h"
#include "cli/Session.h"
#include "convert/BatchProgress.h"
#include "convert/OutputFormats.h"
#include "joblist/JobTexts.h"
#include "settings/SettingsKeys.h"

namespace varnel::cli {
namespace {

// Follows the rows so that progress can name the ones being converted.
class RowWatcher : public JobListListener {
public:
    // Keeps a reference to the list; the watcher is detached from it before runConvert returns.
    explicit RowWatcher(const JobList& jobs) : jobs_(jobs) {}
    void rowsInserted(int, int) override {}
    void rowsRemoved(int, int) override {}
    // A row that turns converting or measuring joins running and becomes current; any other status
    // removes it. current keeps the last row that started, even after that row finishes.
    void rowChanged(int row) override {
        const std::string& status = jobs_.row(row).status;
        if (status == kStatusConverting || status == kStatusMeasuring) {
            current = row;
            running.insert(row);
        } else {
            running.erase(row);
        }
    }
    // "converting 2 rows: Song, Other"
    std::string runningText() const {
        // The set is ordered, so captions follow row order; running {2, 5} gives "converting 2
        // rows: " followed by the two captions.
        std::string text = "converting " + std::to_string(running.size()) +
                           (running.size() == 1 ? " row: " : " rows: ");
        const char* separator = "";
        for (const int row : running) {
            text += separator + lineSafe(jobs_.row(row).caption);
            separator = ", ";
        }
        return text;
    }
    // -1 until the first row starts; the progress code tests for this.
    int current = -1;
    std::set<int> running;

private:
    const JobList& jobs_;
};

// source → output for every row, and what a taken name does.
void printPlan(const JobList& jobs, BatchConverter& converter, int format,
               const OutputNaming& naming) {
    // planRow gives each row's output name and action without converting anything.
    for (int row = 0; row < jobs.count(); ++row) {
        const BatchConverter::RowPlan plan = converter.planRow(row, format, naming);
        std::cout << lineSafe(jobs.row(row).path) << " \u2192 " << lineSafe(plan.outputFile);
        if (!plan.action.empty()) {
            std::cout << "  (" << lineSafe(plan.action) << ")";
        }
        std::cout << '\n';
    }
}

}  // namespace

int runConvert(const CommonOptions& common, const ConvertOptions& options) {
    const int format = outputFormatNamed(options.format).index;
    Progress progress;
    int unsupported = 0;
    std::map<int, std::string> outputs;
    // Set once the session exists; the stop callback checks for null, so a call before that does
    // nothing.
    ConversionSession* current = nullptr;
    // Empty until the real run begins, so progress values reported earlier are dropped.
    std::function<void(int)> showProgress;
    std::string step;  // what the run does after its rows

    auto session = openSession(
        common, ConversionSession::Callbacks{
                    [&current] {
                        // Ctrl-C is the Stop command.
                        if (interrupted && current != nullptr) {
                            current->converter().StopConverting();
                        }
                    },
                    [&](const std::string& text) {
                        // The progress line is cleared first, so the message does not land on top
                        // of it.
                        progress.clear();
                        // Any unsupported file makes the run end with status 1, or makes a dry run
                        // do so.
                        ++unsupported;
                        std::cerr << "varnel-cli: " << lineSafe(text) << '\n';
                    },
                    [&showProgress](int value) {
                        if (showProgress) {
                            showProgress(value);
                        }
                    },
                    [&outputs](int row, const std::string& file) { outputs[row] = file; },
                    [&progress](const std::string& text) {
                        progress.clear();
                        std::cerr << "varnel-cli: warning: " << lineSafe(text) << '\n';
                    },
                    [&step, &progress](const std::string& text) {
                        // A non-empty step switches the progress line to that step's text; an
                        // empty one ends it and clears the line.
                        step = lineSafe(text);
                        if (step.empty()) {
                            progress.clear();
                        }
                    },
                });
    current = session.get();
    JobList& jobs = session->jobs();
    BatchConverter& converter = session->converter();

    // Each option left unset keeps the stored setting.
    if (!options.outputFolder.empty()) {
        converter.setOutputFolder(options.outputFolder);
    }
    if (options.fadeIn) {
        converter.fades().fadeIn = true;
        converter.fades().fadeInSeconds = *options.fadeIn;
    }
    if (options.fadeOut) {
        converter.fades().fadeOut = true;
        converter.fades().fadeOutSeconds = *options.fadeOut;
    }
    // Every row gets the format named on the command line.
    converter.setFormatSource([format] { return format; });
    if (options.replayGain) {
        LoudnessChoice loudness = readLoudnessChoice(session->settings());
        // Any text other than "album" or "track" turns the tags off.
        loudness.tags = *options.replayGain == "album"   ? GainTags::Album
                        : *options.replayGain == "track" ? GainTags::Track
                                                         : GainTags::Off;
        converter.setLoudness(loudness);
        const std::string_view extension =
            kOutputFormats[static_cast<std::size_t>(format)].extension;
        if (loudness.tags != GainTags::Off && !isTaggedExtension(extension)) {
            std::cerr << "varnel-cli: warning: ReplayGain tags are written into outputs that "
                         "have tags only; the "
                      << kOutputFormats[static_cast<std::size_t>(format)].name
                      << " outputs get none\n";
        }
    }
    if (options.normalise || options.normaliseAlbum || options.ceiling) {
        // Starts from a choice already set on the converter, such as the ReplayGain option above,
        // so both option sets combine. Without one it starts from the stored choice.
        LoudnessChoice loudness =
            converter.loudness().value_or(readLoudnessChoice(session->settings()));
        // An unset optional never equals "off", so off is true only when the option is literally
        // "off".
        const bool off = options.normalise == "off";
        if (options.normalise) {
            // The target is parsed as a number, so "-14" gives -14.0.
            loudness.normaliseLufs =
                off ? std::nullopt : std::optional(std::stod(*options.normalise));
        }
        // With "off" the album flag is ignored. Without any target, the stored normalise target is
        // used.
        if (options.normaliseAlbum && !off) {
            loudness.normaliseAlbum = true;
            if (!loudness.normaliseLufs) {
                loudness.normaliseLufs = session->settings().read(keys::kNormaliseTarget);
            }
        }
        if (options.ceiling) {
            loudness.ceilingDb = *options.ceiling;
        }
        converter.setLoudness(loudness);
    }
    // Built once; the naming is evaluated when it is called, by the converter or by the dry run.
    const std::function<OutputNaming()> naming =
        namingWith(*session, options.namePattern, options.existing);
    converter.setNamingSource(naming);
    converter.setKeepGoing(options.keepGoing);
    // 0 or less means one job per processor.
    const int jobCount = options.jobs > 0 ? options.jobs : processorCount();
    converter.setJobs(jobCount);

    addArguments(
        jobs, options.files,
        [&](const std::string& text) { std::cerr << "varnel-cli: " << lineSafe(text) << '\n'; },
        options.recursive);
    if (jobs.count() == 0) {
        std::cerr << "varnel-cli: nothing to convert\n";
        return 1;
    }
    if (options.dryRun) {
        printPlan(jobs, converter, format, naming());
        // A dry run still fails when a file was reported as unsupported.
        return unsupported == 0 ? 0 : 1;
    }

    RowWatcher watcher(jobs);
    // The watcher is attached only for the real run and detached once ConvertAll ends.
    jobs.setListener(&watcher);
    const int rows = jobs.count();
    // The speed in multiples of real time and the time left, as the window shows them.
    BatchProgress timing;
    timing.start(jobs, BatchProgress::Clock::now());
    timing.setWholeBatch(jobCount > 1);
    // Post-row step text takes precedence. With several jobs the batch line is drawn, with -1
    // mapped to row 0. With one job the caption is drawn with its position: current 2 of 12 rows
    // shows "(3 of 12)". Nothing is drawn before the first row starts.
    showProgress = [&](int value) {
        if (!step.empty()) {
            progress.show(step, value);
        } else if (jobCount > 1) {
            // The whole batch's progress: several rows run at once.
            timing.update(std::max(watcher.current, 0), value, BatchProgress::Clock::now());
            progress.showBatch(value, watcher.runningText(), timing.timingText());
        } else if (watcher.current >= 0) {
            timing.update(watcher.current, value, BatchProgress::Clock::now());
            // A caption may hold control characters: never sent raw to the terminal.
            const bool measuring = jobs.row(watcher.current).status == kStatusMeasuring;
            progress.show(std::string(measuring ? "Measuring " : "") +
                              lineSafe(jobs.row(watcher.current).caption) + " (" +
                              std::to_string(watcher.current + 1) + " of " + std::to_string(rows) +
                              ")",
                          value, timing.timingText());
        }
    };

    int failedRow = -1;
    std::string failure;
    {
        // The scope limits Ctrl-C-as-Stop to ConvertAll. The previous SIGINT action returns
        // whether it ends normally or by a throw, before the results are printed.
        const InterruptAsStop interruptAsStop;
        try {
            converter.ConvertAll();
        } catch (const ConversionError& e) {
            failedRow = e.row();
            failure = e.what();
        }
    }
    progress.clear();
    jobs.setListener(nullptr);

    // Any unsupported file, a thrown failure or a collected failure is enough to make the run
    // incomplete.
    bool allDone = unsupported == 0 && failedRow < 0 && converter.failures().empty();
    for (int i = 0; i < jobs.count(); ++i) {
        const JobRow& row = jobs.row(i);
        const auto output = outputs.find(i);
        // A skipped row's output was there already: nothing is missing.
        if (output == outputs.end() && row.status != kStatusSkipped) {
            allDone = false;
        }
        // Standard output gets status, path and output separated by tabs, with the output empty
        // when the row has none.
        std::cout << row.status << '\t' << lineSafe(row.path) << '\t'
                  << (output != outputs.end() ? lineSafe(output->second) : "") << '\n';
    }
    if (failedRow >= 0) {
        std::cerr << "varnel-cli: " << lineSafe(failure) << '\n';
        // Rows that ran beside it and failed as well.
        for (const ConversionError& e : converter.failures()) {
            std::cerr << "varnel-cli: " << lineSafe(e.what()) << '\n';
        }
    } else if (!converter.failures().empty()) {
        std::cerr << "varnel-cli: " << converter.failures().size() << " of " << rows
                  << " rows failed:\n";
        for (const ConversionError& e : converter.failures()) {
            std::cerr << "varnel-cli:   " << lineSafe(e.what()) << '\n';
        }
    }
    if (interrupted) {
        // 128 plus the signal number of SIGINT, the usual shell status for a run ended by Ctrl-C;
        // it takes precedence over the other results.
        return 130;
    }
    return allDone ? 0 : 1;
}

}  // namespace varnel::cli
