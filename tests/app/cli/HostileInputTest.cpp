/*
 * Runs the command-line program as a child process against damaged, misleading or unusual inputs
 * and against runs that overlap, and checks its exit code, its messages on the error stream, its
 * row lines on standard output and what it leaves in the output and temporary folders. Each test
 * gets its own TempDir as home, builds arguments with cliCommand, and runs them with run or in the
 * background with CliChild. The two local helpers are entriesOf, which lists what a folder holds
 * for comparison, and toneWav, which writes a WAV whose header fields can be set to lie.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "CliChild.h"
#include "TestSupport.h"

namespace fs = std::filesystem;
using namespace varnel::test;

namespace {

// Names under which something is left in a folder: outputs, hidden
// temporaries, run folders.
std::vector<std::string> entriesOf(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    // The error_code form stops quietly instead of throwing, so a folder that was never made gives
    // an empty list, the same as an empty folder; the tests rely on this when a failed run never
    // creates its output folder.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        names.push_back(it->path().filename().string());
    }
    // Sorted so the result can be compared with a sorted expected vector, whatever order the
    // directory returns.
    std::sort(names.begin(), names.end());
    return names;
}

// A WAV header for 10 seconds of 8 kHz mono and its samples; bits and block
// align as given, so that a header can lie.
std::string toneWav(int bits, int blockAlign) {
    std::string samples;
    // 80000 samples at 8000 Hz make the 10 seconds, each stored as two bytes, low byte first, so
    // the data is 160000 bytes.
    for (int i = 0; i < 80000; ++i) {
        // A 440 Hz sine at 12000 of the 32767 that a 16-bit sample allows, so it never clips.
        const auto v = static_cast<std::int16_t>(12000 * std::sin(2 * M_PI * 440 * i / 8000.0));
        samples.push_back(static_cast<char>(v & 0xFF));
        samples.push_back(static_cast<char>((v >> 8) & 0xFF));
    }
    // Writes the low `bytes` bytes of v in little-endian order; for example, le(16000, 4) gives
    // 0x80 0x3E 0x00 0x00.
    auto le = [](std::uint32_t v, int bytes) {
        std::string s;
        for (int i = 0; i < bytes; ++i) {
            s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
        }
        return s;
    };
    // The RIFF size is 36 plus the data, which is 160036 here. The fmt chunk is 16 bytes long,
    // with format 1 (PCM), one channel, 8000 Hz and 16000 bytes a second. Only block align and
    // bits vary, so toneWav(16, 2) gives a header that tells the truth and other values give one
    // that lies.
    return "RIFF" + le(36 + samples.size(), 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(1, 2) +
           le(8000, 4) + le(16000, 4) + le(blockAlign, 2) + le(bits, 2) + "data" +
           le(samples.size(), 4) + samples;
}

}  // namespace

// Each case makes its inputs inside a fresh home and returns the arguments it adds. Every case
// must end with exit code 1 within the time bound, with the expected text somewhere on the error
// stream and nothing left in the output or temporary folders.
TEST(CliHostileInput, BadInputsFailQuicklyNamingTheFileAndLeaveNothing) {
    // message is matched as a substring of the error output, not as the whole of it.
    struct Case {
        std::string name;
        std::function<std::vector<std::string>(const TempDir&)> make;  // the arguments
        std::string message;
    };
    const std::vector<Case> cases = {
        {"missing file",
         [](const TempDir& h) { return std::vector<std::string>{(h / "missing.wav").string()}; },
         "missing.wav: No such file or directory"},
        {"FIFO",
         [](const TempDir& h) {
             ::mkfifo((h / "x.wav").c_str(), 0600);
             // The FIFO has no writer, so a run that opened it for reading before checking its
             // type would block; the timeout and the ten-second bound below catch that.
             return std::vector<std::string>{(h / "x.wav").string()};
         },
         "x.wav: not a regular file"},
        {"FIFO as settings",
         [](const TempDir& h) {
             writeToneWav(h / "a.wav", 8000, 1, 0.5);
             ::mkfifo((h / "fifo.ini").c_str(), 0600);
             return std::vector<std::string>{"--settings=" + (h / "fifo.ini").string(),
                                             (h / "a.wav").string()};
         },
         "fifo.ini: not a regular file"},
        {"symlink loop",
         [](const TempDir& h) {
             // A link that names itself; resolving it fails with ELOOP, whose system text is the
             // expected message.
             fs::create_symlink(h / "loop.mp3", h / "loop.mp3");
             return std::vector<std::string>{(h / "loop.mp3").string()};
         },
         "loop.mp3: Too many levels of symbolic links"},
        {"zero-byte audio",
         [](const TempDir& h) {
             writeFile(h / "empty.wav", "");
             return std::vector<std::string>{(h / "empty.wav").string()};
         },
         "empty.wav: the file is empty"},
        {"7 bits per sample",
         [](const TempDir& h) {
             // The header claims 7 bits per sample, with block align 1, in front of samples that
             // are really 16-bit.
             writeFile(h / "seven.wav", toneWav(7, 1));
             return std::vector<std::string>{(h / "seven.wav").string()};
         },
         "7 bits per sample"},
        {"block align that does not fit",
         [](const TempDir& h) {
             // For 16-bit mono a frame is 2 bytes, so a block align of 3 cannot hold a whole
             // number of samples.
             writeFile(h / "align.wav", toneWav(16, 3));
             return std::vector<std::string>{(h / "align.wav").string()};
         },
         "block align of 3 bytes"},
        {"folder with nothing to convert",
         [](const TempDir& h) {
             // A folder whose name looks like an audio file but which holds nothing. Its message
             // carries the HOME placeholder, which is replaced at the check below.
             fs::create_directories(h / "x.mp3");
             return std::vector<std::string>{(h / "x.mp3").string()};
         },
         "no files to convert in " + std::string("HOME/x.mp3")},
        {"zero-byte video",
         [](const TempDir& h) {
             // An empty video is not refused for being empty; it fails later, when no sound track
             // can be read.
             writeFile(h / "empty.mpg", "");
             return std::vector<std::string>{(h / "empty.mpg").string()};
         },
         "empty.mpg: no sound track could be read ("},
        {"NUL in the stored output folder",
         [](const TempDir& h) {
             writeToneWav(h / "a.wav", 8000, 1, 0.5);
             fs::create_directories(h / "config" / "Varnel");
             // std::string("\0x", 2) is the two bytes NUL and 'x', so the stored Path holds a NUL
             // in the middle of its value.
             writeFile(h / "config" / "Varnel" / "Varnel.ini",
                       "[Main]\nPath=" + (h / "out").string() + std::string("\0x", 2) + "\n");
             return std::vector<std::string>{(h / "a.wav").string()};
         },
         "NUL character"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir home;
        std::vector<std::string> args = {"convert", "--to", "mp3"};
        std::vector<std::string> files = c.make(home);
        // This case gives no --out, so the output folder has to come from the stored Path.
        if (c.name != "NUL in the stored output folder") {
            args.insert(args.end(), {"--out", (home / "out").string()});
        }
        // Options first, then the files.
        std::vector<std::string> options, inputs;
        // Arguments that begin with "--" go in front of "convert" as program options. For "FIFO as
        // settings" the run becomes --settings=…/fifo.ini convert --to mp3 --out …/out …/a.wav.
        for (const auto& f : files) {
            (f.rfind("--", 0) == 0 ? options : inputs).push_back(f);
        }
        args.insert(args.begin(), options.begin(), options.end());
        args.insert(args.end(), inputs.begin(), inputs.end());

        const auto start = std::chrono::steady_clock::now();
        // timeout sends SIGKILL after 30 seconds, which ends a hung run with status 137 instead of
        // 1, so that case fails instead of hanging the suite.
        std::vector<std::string> argv = {"timeout", "-s", "KILL", "30"};
        for (const auto& a : cliCommand(home, args)) {
            argv.push_back(a);
        }
        const CommandResult r = run(argv);
        // Failing quickly means under ten seconds, well inside the thirty that timeout allows.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
        EXPECT_EQ(r.exitCode, 1) << r.err;
        std::string message = c.message;
        // Only the first "HOME" is replaced, by the temporary home's real path.
        if (message.find("HOME/") != std::string::npos) {
            message.replace(message.find("HOME"), 4, home.path().string());
        }
        EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
        // This passes whether out was never made or was made and left empty.
        EXPECT_EQ(entriesOf(home / "out"), std::vector<std::string>{});
        EXPECT_EQ(entriesOf(home / "cache" / "Varnel" / "temp"), std::vector<std::string>{});
    }
}

TEST(CliHostileInput, ManyGigabytesOfZerosAfterTheSoundAreNotWalked) {
    TempDir home;
    const fs::path wav = home / "sparse.wav";
    writeFile(wav, toneWav(16, 2));
    // 4ull << 30 is 4294967296 bytes; the file then holds zeros past the data chunk, which still
    // declares only 160000 bytes.
    fs::resize_file(wav, 4ull << 30);  // sparse: no disk space taken
    const auto start = std::chrono::steady_clock::now();
    const CommandResult r = run(cliCommand(
        home, {"convert", "--to", "wav", "--out", (home / "out").string(), wav.string()}));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // A duration of 10 seconds within 0.01 shows the output holds the declared samples only and
    // not the trailing zeros, and the time bound above shows those zeros were not read through.
    EXPECT_NEAR(std::stod(probe(home / "out" / "sparse.wav")["format_duration"]), 10.0, 0.01);
}

TEST(CliHostileInput, OutputFolderThatCannotBeMadeGivesTheRealCause) {
    TempDir home;
    writeToneWav(home / "a.wav", 8000, 1, 0.5);
    fs::create_directories(home / "locked");
    // Owner permissions do not stop a privileged user, so the run happens as an unprivileged owner
    // of home.
    chownToUnprivileged(home.path());
    // Readable and searchable but not writable, so making "new" inside it fails with EACCES.
    fs::permissions(home / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    const int result = runUnprivileged([&] {
        const CommandResult r =
            run(cliCommand(home, {"convert", "--out", (home / "locked" / "new").string(),
                                  (home / "a.wav").string()}));
        // The checks fold into the lambda's result, 0 when the exit code and both parts of the
        // message match and 1 otherwise, and that result is compared below.
        return r.exitCode == 1 && r.err.find("Permission denied") != std::string::npos &&
                       r.err.find("locked/new") != std::string::npos
                   ? 0
                   : 1;
    });
    EXPECT_EQ(result, 0);
}

TEST(CliHostileInput, OutOfRangeSettingsAreNamedOnce) {
    TempDir home;
    writeToneWav(home / "a.wav", 8000, 1, 0.5);
    fs::create_directories(home / "config" / "Varnel");
    const fs::path ini = home / "config" / "Varnel" / "Varnel.ini";
    // One value is out of range and one is not a number; neither should stop the run.
    writeFile(ini, "[mp3]\nbitrate=99999\nquality=abc\n");
    const CommandResult r =
        run(cliCommand(home, {"convert", "--out", (home / "out").string(),
                              (home / "a.wav").string(), (home / "a.wav").string()}));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string bitrate =
        ini.string() + ": [mp3] bitrate = 99999 is out of range (0 to 14); using 9";
    const std::size_t first = r.err.find(bitrate);
    EXPECT_NE(first, std::string::npos) << r.err;
    // Read again for the second file, told once.
    EXPECT_EQ(r.err.find(bitrate, first + 1), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("[mp3] quality = abc is not a number; using 5"), std::string::npos)
        << r.err;
    // With the fallback values in force, the output must probe at 128000 bits a second.
    EXPECT_EQ(probe(home / "out" / "a.mp3")["bit_rate"], "128000");
}

TEST(CliHostileInput, ControlCharactersInNamesKeepOneRowALine) {
    TempDir home;
    // The name holds a real newline and a real tab.
    const fs::path odd = home / "two\nlines\t.wav";
    writeToneWav(odd, 8000, 1, 0.5);
    CommandResult r = run(cliCommand(home, {"list", odd.string()}));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Both control characters show as two-character escapes, a backslash and a letter.
    EXPECT_NE(r.out.find("two\\nlines\\t.wav"), std::string::npos) << r.out;
    // A single newline means the odd name did not split the row.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
    r = run(cliCommand(home,
                       {"convert", "--to", "wav", "--out", (home / "out").string(), odd.string()}));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
    // JSON stays exact.
    r = run(cliCommand(home, {"list", "--json", odd.string()}));
    // The JSON output shows the same escaped form.
    EXPECT_NE(r.out.find("two\\nlines\\t.wav"), std::string::npos) << r.out;
}

TEST(CliHostileInput, UnmeasuredVideoRowsAreMarked) {
    TempDir home;
    writeFile(home / "empty.mpg", "");
    CommandResult r = run(cliCommand(home, {"list", (home / "empty.mpg").string()}));
    // list still exits 1 when a row cannot be measured.
    EXPECT_EQ(r.exitCode, 1);
    // The row is printed with a zero time and marked, not left out.
    EXPECT_NE(r.out.find("00:00:00 (not measured)"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("empty.mpg: the playing time could not be measured"), std::string::npos)
        << r.err;
    r = run(cliCommand(home, {"list", "--json", (home / "empty.mpg").string()}));
    EXPECT_NE(r.out.find("\"measured\": false"), std::string::npos) << r.out;
}

TEST(CliHostileInput, KeepGoingConvertsTheRestAndListsTheFailures) {
    TempDir home;
    writeToneWav(home / "a.wav", 8000, 1, 0.5);
    writeToneWav(home / "c.wav", 8000, 1, 0.5);
    // Listed (a video is not refused for being empty), but it has no sound track to render.
    writeFile(home / "b.mpg", "");
    const std::vector<std::string> files = {(home / "a.wav").string(), (home / "b.mpg").string(),
                                            (home / "c.wav").string()};
    // The same files run once without --keep-going and once with it, into separate output folders.
    for (const bool keepGoing : {false, true}) {
        SCOPED_TRACE(keepGoing);
        const fs::path out = home / (keepGoing ? "kept" : "stopped");
        // One row at a time: with rows at once the third may have started, even
        // finished, before the second fails.
        std::vector<std::string> args = {"convert", "--jobs", "1",         "--to",
                                         "wav",     "--out",  out.string()};
        if (keepGoing) {
            args.push_back("--keep-going");
        }
        args.insert(args.end(), files.begin(), files.end());
        const CommandResult r = run(cliCommand(home, args));
        EXPECT_EQ(r.exitCode, 1);
        // The failed row has an empty output field. Without --keep-going the third row is reported
        // as Unconvert with no output; with it, the third row finishes.
        const std::string expected =
            "Finish\t" + files[0] + "\t" + (out / "a.wav").string() + "\nFailed\t" + files[1] +
            "\t\n" +
            (keepGoing ? "Finish\t" + files[2] + "\t" + (out / "c.wav").string()
                       : "Unconvert\t" + files[2] + "\t") +
            "\n";
        EXPECT_EQ(r.out, expected);
        EXPECT_NE(r.err.find("b.mpg: no sound track could be read"), std::string::npos) << r.err;
        if (keepGoing) {
            // The summary of failed rows is checked only for the --keep-going run.
            EXPECT_NE(r.err.find("1 of 3 rows failed"), std::string::npos) << r.err;
        }
        const std::vector<std::string> written = keepGoing
                                                     ? std::vector<std::string>{"a.wav", "c.wav"}
                                                     : std::vector<std::string>{"a.wav"};
        // Only finished rows leave files, so there is no partial output for b.mpg.
        EXPECT_EQ(entriesOf(out), written);
    }
}

// A file cut inside its headers among good ones, given as files or in a
// folder: with --keep-going every good file converts, whichever reader the
// damaged one needs, and the damaged one is named with its cause.
TEST(CliHostileInput, KeepGoingConvertsAroundADamagedFileOfEveryKind) {
    TempDir home;
    writeToneWav(home / "a.wav", 8000, 1, 0.5);
    writeToneWav(home / "z.wav", 8000, 1, 0.5);
    for (const std::string name : {"cut.wav", "cut.mp3", "cut.ogg", "cut.wma", "cut.avi"}) {
        SCOPED_TRACE(name);
        const fs::path damaged = home / name;
        writeCutMediaFile(damaged, 100);
        const fs::path folder = home / ("in-" + name);
        fs::create_directories(folder);
        // The folder form holds copies of the same three files, so both forms see identical
        // inputs.
        for (const fs::path& file : {home / "a.wav", damaged, home / "z.wav"}) {
            fs::copy_file(file, folder / file.filename());
        }
        // A video is listed, and fails when its sound track is rendered.
        const bool video = name == "cut.avi";
        for (const bool asFolder : {false, true}) {
            SCOPED_TRACE(asFolder ? "folder" : "files");
            const fs::path out = home / ("out-" + name + (asFolder ? "-folder" : "-files"));
            std::vector<std::string> args = {"convert", "--keep-going", "--jobs", "1",
                                             "--to",    "mp3",          "--out",  out.string()};
            // Row lines name inputs by the path they were found under: the folder in folder form,
            // home otherwise.
            const fs::path in = asFolder ? folder : home.path();
            if (asFolder) {
                args.push_back(folder.string());
            } else {
                for (const char* file : {"a.wav", name.c_str(), "z.wav"}) {
                    args.push_back((home / file).string());
                }
            }
            const CommandResult r = run(cliCommand(home, args));
            EXPECT_EQ(r.exitCode, 1) << r.err;
            // A damaged audio file gets no row line at all, while a damaged video gets a Failed
            // row between the two finished ones.
            std::string expected =
                "Finish\t" + (in / "a.wav").string() + "\t" + (out / "a.mp3").string() + "\n";
            if (video) {
                expected += "Failed\t" + (in / name).string() + "\t\n";
            }
            expected +=
                "Finish\t" + (in / "z.wav").string() + "\t" + (out / "z.mp3").string() + "\n";
            EXPECT_EQ(r.out, expected) << r.err;
            // The two kinds fail in different places, so their messages differ.
            const std::string told = video ? name + ": no sound track could be read"
                                           : name + " this File is not supported. (";
            EXPECT_NE(r.err.find(told), std::string::npos) << r.err;
            // Exactly the two good outputs are left, with no partial file for the damaged one.
            EXPECT_EQ(entriesOf(out), (std::vector<std::string>{"a.mp3", "z.mp3"}));
        }
    }
}

TEST(CliSideBySide, TwoRunsIntoOneFolderConvertEveryRow) {
    TempDir home;
    std::vector<std::string> sources;
    for (int i = 0; i < 6; ++i) {
        const fs::path wav = home / ("tone" + std::to_string(i) + ".wav");
        // Six one-second stereo tones at 22050 Hz, plus two videos below, give eight rows for each
        // run.
        writeToneWav(wav, 22050, 2, 1.0);
        sources.push_back(wav.string());
    }
    for (int i = 0; i < 2; ++i) {
        const fs::path video = home / ("vid" + std::to_string(i) + ".avi");
        ffmpegVideo(video, 1.0, {"-c:v", "mpeg4", "-c:a", "libmp3lame"});
        sources.push_back(video.string());
    }
    const fs::path out = home / "out";
    std::vector<std::string> args = {"convert", "--to", "ogg", "--out", out.string()};
    args.insert(args.end(), sources.begin(), sources.end());
    // Both children start with the same arguments and write into the same output folder at the
    // same time.
    CliChild first(home, args, "first");
    CliChild second(home, args, "second");
    EXPECT_EQ(first.wait(), 0) << first.err();
    EXPECT_EQ(second.wait(), 0) << second.err();
    // Every row of both runs, each under a name of its own.
    const std::vector<std::string> names = entriesOf(out);
    // Sixteen entries: neither run overwrote or skipped the other's outputs.
    EXPECT_EQ(names.size(), 2 * sources.size());
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        // A leading dot would be a hidden temporary left behind.
        EXPECT_NE(name[0], '.');
        auto fields = probe(out / name);
        EXPECT_EQ(fields["codec_name"], "vorbis");
        EXPECT_NEAR(std::stod(fields["format_duration"]), 1.0, 0.1);
    }
    for (const CliChild* child : {&first, &second}) {
        const std::string lines = child->out();
        // Each run prints one line for each of its eight rows, and none of them fails.
        EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), static_cast<long>(sources.size()));
        EXPECT_EQ(lines.find("Failed"), std::string::npos) << lines;
    }
    EXPECT_EQ(entriesOf(home / "cache" / "Varnel" / "temp"), std::vector<std::string>{});
}

TEST(CliSideBySide, AKilledRunLeavesNothingForTheNextToTrip) {
    TempDir home;
    // A video row, so that the run has a working folder while it encodes.
    const fs::path video = home / "long.avi";
    // 300 seconds of 330 Hz sine, long enough for the run to still be encoding when it is killed.
    const CommandResult made = run({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                                    "sine=frequency=330:sample_rate=44100:duration=300", "-c:a",
                                    "pcm_s16le", video.string()});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    const fs::path out = home / "out";
    {
        CliChild doomed(home, {"convert", "--to", "mp3", "--out", out.string(), video.string()},
                        "doomed");
        // The run is killed mid-encode, after output of that size has appeared.
        ASSERT_TRUE(doomed.waitForOutput(out, 64 * 1024));
        ::kill(doomed.pid(), SIGKILL);
        // A child killed by a signal reports 128 plus the signal number, 137 for SIGKILL.
        EXPECT_EQ(doomed.wait(), 128 + SIGKILL);
    }
    // Nothing in the output folder: the unfinished output had no name.
    EXPECT_EQ(entriesOf(out), std::vector<std::string>{});
    const fs::path temp = home / "cache" / "Varnel" / "temp";
    // Exactly one leftover folder, the one the killed run was working in.
    ASSERT_EQ(entriesOf(temp).size(), 1u);  // the killed run's folder

    writeToneWav(home / "short.wav", 8000, 1, 0.5);
    const CommandResult r = run(cliCommand(
        home, {"convert", "--to", "mp3", "--out", out.string(), (home / "short.wav").string()}));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(entriesOf(out), std::vector<std::string>{"short.mp3"});
    // The next run must finish and must also clear the folder that the killed run left behind.
    EXPECT_EQ(entriesOf(temp), std::vector<std::string>{});
}

TEST(CliSideBySide, RowsAtOnceBeyondTheOpenFileLimitAreEachToldNeverCutShort) {
    TempDir home;
    std::vector<std::string> sources;
    // 24 four-second stereo tones at 44100 Hz, against 16 rows at once below.
    for (int i = 0; i < 24; ++i) {
        const fs::path wav = home / ("tone" + std::to_string(i) + ".wav");
        writeToneWav(wav, 44100, 2, 4.0);
        sources.push_back(wav.string());
    }
    const fs::path out = home / "out";
    // Far more rows at once than the files the program may hold open allow.
    std::vector<std::string> args = {"sh",
                                     "-c",
                                     "ulimit -n 40 && exec \"$@\"",
                                     "sh",
                                     "env",
                                     "HOME=" + home.path().string(),
                                     "XDG_CONFIG_HOME=" + (home / "config").string(),
                                     "XDG_CACHE_HOME=" + (home / "cache").string(),
                                     VARNEL_CLI,
                                     "convert",
                                     "--jobs",
                                     "16",
                                     "--keep-going",
                                     "--to",
                                     "mp3",
                                     "--out",
                                     out.string()};
    args.insert(args.end(), sources.begin(), sources.end());
    const CommandResult r = run(args);
    // Some rows may fail when files run out, but the run itself must end normally.
    ASSERT_TRUE(r.exitCode == 0 || r.exitCode == 1) << r.exitCode << r.err;

    // Every row is listed in row order: converted whole, or failed and told why.
    std::vector<std::string> listed;
    std::istringstream lines(r.out);
    std::string line;
    int row = 0;
    int failed = 0;
    // Each line must belong to the next row in order; a missing, repeated or reordered row fails
    // the test.
    while (std::getline(lines, line)) {
        ASSERT_LT(row, 24) << r.out;
        SCOPED_TRACE(line);
        if (line.rfind("Failed\t" + sources[row] + "\t", 0) == 0) {
            ++failed;
        } else {
            const std::string prefix = "Finish\t" + sources[row] + "\t";
            ASSERT_EQ(line.rfind(prefix, 0), 0u);
            // The output path is all that follows the prefix, and its probed duration shows it was
            // written whole.
            const fs::path output = line.substr(prefix.size());
            EXPECT_NEAR(std::stod(probe(output)["format_duration"]), 4.0, 0.1);
            listed.push_back(output.filename().string());
        }
        ++row;
    }
    EXPECT_EQ(row, 24) << r.out << r.err;
    // The exit code must agree with the rows reported: 1 if any row failed and 0 if none did.
    EXPECT_EQ(r.exitCode, failed > 0 ? 1 : 0);
    if (failed > 0) {
        EXPECT_NE(r.err.find(std::to_string(failed) + " of 24 rows failed"), std::string::npos)
            << r.err;
    }
    // Nothing but the listed outputs in the folder.
    std::sort(listed.begin(), listed.end());
    // The folder must hold exactly the listed outputs, with no partial files from the failed rows.
    EXPECT_EQ(entriesOf(out), listed);
}
