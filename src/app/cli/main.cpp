/*
 * Builds the varnel-cli command line with CLI11. Exactly one subcommand is required: convert,
 * sync, list, loudness, codecs or theme, and theme in turn needs pack or dump. Each option is
 * bound to a field of that subcommand's options struct, with range and member checks applied at
 * parse time. After parsing, runCli calls the run function of the parsed subcommand. A
 * varnel::Error from any of these is printed as one escaped line with status 1, and main hands the
 * whole run to runProgram.
 */
#include <CLI/CLI.hpp>

#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "base/Error.h"
#include "base/ProgramMain.h"
#include "base/Version.h"
#include "cli/Commands.h"
#include "cli/Session.h"
#include "convert/OutputFormats.h"
#include "settings/SettingsKeys.h"

namespace {

int runCli(int argc, char** argv) {
    CLI::App app{"Varnel: batch conversion between RM/MP3/WAV/WMA/OGG files", "varnel-cli"};
    // Exactly one subcommand. Without one, parsing fails with CLI11's error.
    app.require_subcommand(1);
    app.set_version_flag("--version", std::string("varnel-cli ") + varnel::kVersion,
                         "Print the version and exit");
    app.set_help_all_flag("--help-all", "Print this help with every command's options and exit");

    varnel::cli::CommonOptions common;
    app.add_option("--settings", common.settingsFile,
                   "Settings file to use instead of ~/.config/Varnel/Varnel.ini");

    varnel::cli::ConvertOptions convertOptions;
    std::vector<std::string> formatNames;
    // The accepted --to names for convert and sync come from kOutputFormats and are matched
    // without regard to case.
    for (const auto& format : varnel::kOutputFormats) {
        formatNames.emplace_back(format.name);
    }
    CLI::App* convert = app.add_subcommand(
        "convert", "Convert files and folders into one output format, as one batch");
    convert->add_option("--to", convertOptions.format, "Output format")
        ->check(CLI::IsMember(formatNames, CLI::ignore_case))
        ->default_str(convertOptions.format);
    convert->add_option("--out", convertOptions.outputFolder,
                        "Output folder (default: the stored output folder)");
    convert->add_option("--fade-in", convertOptions.fadeIn, "Fade in over SEC seconds (1-20)")
        ->check(CLI::Range(1, 20));
    convert->add_option("--fade-out", convertOptions.fadeOut, "Fade out over SEC seconds (1-20)")
        ->check(CLI::Range(1, 20));
    convert->add_flag("--keep-going", convertOptions.keepGoing,
                      "Go on after a row that fails, and list the failed rows at the end");
    convert
        ->add_option("-j,--jobs", convertOptions.jobs,
                     "Convert up to N rows at once (default: one a processor; 1: one after "
                     "the other)")
        ->check(CLI::Range(1, varnel::keys::kMaxJobs))
        ->option_text("N");
    convert
        ->add_option("--name", convertOptions.namePattern,
                     "Name outputs by a pattern of tags, e.g. \"{albumartist|artist}/{album}/"
                     "{track:02} - {title}\" (fields: title artist album albumartist year "
                     "genre track disc filename folder; default: the stored pattern)")
        ->option_text("PATTERN");
    convert
        ->add_option("--existing", convertOptions.existing,
                     "When an output's name is taken: a new name, skip the file, or replace an "
                     "output older than its source (default: the stored choice)")
        ->check(CLI::IsMember({"new", "skip", "replace-older"}))
        ->option_text("new|skip|replace-older");
    convert
        ->add_option("--replaygain", convertOptions.replayGain,
                     "Measure each output's loudness while converting and write ReplayGain "
                     "tags: the track's, or also its album's (rows of one album artist, else "
                     "artist, and album; added at the end of the run), or none (default: the "
                     "stored choice)")
        ->check(CLI::IsMember({"track", "album", "off"}))
        ->option_text("track|album|off");
    convert
        ->add_option("--normalise", convertOptions.normalise,
                     "Bring each output to one loudness, LUFS from -40 to -5 (e.g. -14, -18, "
                     "-23), measured in a first pass before it is converted, or not: off "
                     "(default: the stored choice)")
        ->check([](const std::string& text) -> std::string {
            if (text == "off") {
                return {};
            }
            try {
                std::size_t used = 0;
                const double lufs = std::stod(text, &used);
                if (used == text.size() && lufs >= -40.0 && lufs <= -5.0) {
                    return {};
                }
            } catch (const std::exception&) {
            }
            return "a loudness from -40 to -5 LUFS, or off, not " + text;
        })
        ->option_text("LUFS|off");
    convert->add_flag("--normalise-album", convertOptions.normaliseAlbum,
                      "Normalise the files of one album (same album artist or artist, and album) "
                      "by one gain, so that they keep their balance; files without an album tag "
                      "on their own (turns --normalise on at the stored target if it is off)");
    convert
        ->add_option("--ceiling", convertOptions.ceiling,
                     "The highest true peak a normalised output may have, in dBTP, from -9 to 0 "
                     "(default: the stored ceiling, first -1.0); a gain that would pass it is "
                     "lowered")
        ->check(CLI::Range(-9.0, 0.0))
        ->option_text("DB");
    convert->add_flag("-r,--recursive", convertOptions.recursive,
                      "Take the files of folders' sub-folders too ({folder} names them)");
    convert->add_flag("-n,--dry-run", convertOptions.dryRun,
                      "Show each file's output, and what a taken name does, and convert nothing");
    // Positional: each argument that is not an option is taken as a file or folder.
    convert->add_option("FILE", convertOptions.files, "Files and folders to convert")->required();

    varnel::cli::SyncOptions syncOptions;
    CLI::App* sync = app.add_subcommand(
        "sync",
        "Mirror a library: convert the files whose output is missing or older, copy "
        "cover pictures, and skip the rest");
    // SOURCE_DIR and OUTPUT_DIR are positional, so the library comes first.
    sync->add_option("SOURCE_DIR", syncOptions.library, "The library's folder")->required();
    sync->add_option("OUTPUT_DIR", syncOptions.mirror, "The mirror's folder")->required();
    sync->add_option("--to", syncOptions.format, "Output format")
        ->check(CLI::IsMember(formatNames, CLI::ignore_case))
        ->default_str(syncOptions.format);
    sync->add_option("--name", syncOptions.namePattern,
                     "Name outputs by a pattern of tags (default: the library's tree, "
                     "\"{folder}/{filename}\")")
        ->option_text("PATTERN");
    sync->add_flag("--delete", syncOptions.remove,
                   "Remove outputs this mirror made whose source is gone, and folders left empty");
    sync->add_flag("-n,--dry-run", syncOptions.dryRun, "Show the plan and change nothing");
    sync->add_flag("--keep-going", syncOptions.keepGoing,
                   "Go on after a file that fails, and list the failures at the end");
    sync->add_option("-j,--jobs", syncOptions.jobs,
                     "Convert up to N files at once (default: one a processor)")
        ->check(CLI::Range(1, varnel::keys::kMaxJobs))
        ->option_text("N");

    varnel::cli::ListOptions listOptions;
    CLI::App* list = app.add_subcommand("list", "Show the job rows that adding files would make");
    list->add_flag("--json", listOptions.json, "Print JSON for scripts");
    list->add_option("FILE", listOptions.files, "Files and folders")->required();

    varnel::cli::LoudnessOptions loudnessOptions;
    CLI::App* loudness = app.add_subcommand(
        "loudness",
        "Measure each file's loudness (EBU R128) and the gain it would get, and the values of "
        "all files together as one album; converts nothing");
    loudness->add_flag("--json", loudnessOptions.json, "Print JSON for scripts");
    loudness->add_flag("--sample-peak", loudnessOptions.samplePeak,
                       "Report the largest sample instead of the true (inter-sample) peak");
    loudness->add_flag("-r,--recursive", loudnessOptions.recursive,
                       "Take the files of folders' sub-folders too");
    loudness->add_option("FILE", loudnessOptions.files, "Files and folders to measure")->required();

    CLI::App* codecs = app.add_subcommand(
        "codecs", "List the FLAC, Opus and M4A settings, the RealMedia codecs and WMA profiles");

    varnel::cli::ThemeOptions themeOptions;
    CLI::App* theme =
        app.add_subcommand("theme", "Make and take apart theme files of the skin library");
    // A bare "theme" is refused, so dispatch below can check pack and dump directly.
    theme->require_subcommand(1);
    CLI::App* pack = theme->add_subcommand(
        "pack", "Write a theme file from a folder of images and its values.txt");
    pack->add_option("FOLDER", themeOptions.folder, "Folder of images and values.txt")->required();
    pack->add_option("FILE", themeOptions.file, "Theme file to write")->required();
    CLI::App* dump = theme->add_subcommand(
        "dump", "Write the images and values.txt of a theme file into a new or empty folder");
    dump->add_option("FILE", themeOptions.file, "Theme file to read")->required();
    dump->add_option("FOLDER", themeOptions.folder, "Folder to write")->required();

    // On a parse error, or for --help and --version, this macro returns CLI11's exit code from
    // runCli.
    CLI11_PARSE(app, argc, argv);

    try {
        // With a single subcommand required, at most one of these branches applies.
        if (convert->parsed()) {
            return varnel::cli::runConvert(common, convertOptions);
        }
        if (sync->parsed()) {
            return varnel::cli::runSync(common, syncOptions);
        }
        if (list->parsed()) {
            return varnel::cli::runList(common, listOptions);
        }
        if (pack->parsed()) {
            return varnel::cli::runThemePack(themeOptions);
        }
        if (dump->parsed()) {
            return varnel::cli::runThemeDump(themeOptions);
        }
        if (loudness->parsed()) {
            return varnel::cli::runLoudness(common, loudnessOptions);
        }
        if (codecs->parsed()) {
            return varnel::cli::runCodecs(common);
        }
    } catch (const varnel::Error& e) {
        std::cerr << "varnel-cli: " << varnel::cli::lineSafe(e.what()) << '\n';
        return 1;
    }
    return 0;
}

}  // namespace

// runProgram receives the program name and runs the CLI inside its lambda.
int main(int argc, char** argv) {
    return varnel::runProgram("varnel-cli", [&] { return runCli(argc, argv); });
}
