/*
 * Test helpers that make temporary folders, run outside programs, write WAV files byte by byte,
 * and make or inspect media with ffmpeg, ffprobe, Python's wave module and mutagen. `run` is the
 * core: each outside-tool helper builds an argument list, calls it, and then throws or fails the
 * test on a nonzero exit code. The WAV writers build their headers with `putLe` and save through
 * `writeFile`. `runUnprivileged` and `chownToUnprivileged` share one user id, so files handed over
 * by the second can be used by the child of the first.
 */
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace varnel::test {

// mkdtemp replaces the trailing XXXXXX in place and creates the folder, so the pattern string
// becomes the real path; failure throws, so a constructed TempDir always has a folder.
TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "varnel-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot create a temporary folder");
    }
    path_ = pattern;
}

// Every call here takes an error_code so the destructor never throws, and a folder that is already
// gone is simply skipped.
TempDir::~TempDir() {
    std::error_code ec;
    // Tests may leave read-only files and folders behind.
    for (auto it = fs::recursive_directory_iterator(path_, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // Adding owner rwx to each entry lets remove_all enter and empty folders whose permissions
        // a test removed.
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
}

// Both pipes are close-on-exec, so after exec the child keeps only the copies dup2 made on 1 and
// 2. Standard input is /dev/null so the program never waits for a terminal.
CommandResult run(const std::vector<std::string>& argv) {
    int outPipe[2];
    int errPipe[2];
    if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(outPipe[1], 1);
        ::dup2(errPipe[1], 2);
        const int devNull = ::open("/dev/null", O_RDONLY);
        ::dup2(devNull, 0);
        std::vector<char*> args;
        for (const auto& a : argv) {
            args.push_back(const_cast<char*>(a.c_str()));
        }
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        // Reached only when execvp fails; 127 is the shell's code for a missing command, and _exit
        // skips the parent's atexit handlers and stdio buffers copied into the child.
        _exit(127);
    }
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    CommandResult result;
    // Reading both pipes as data arrives keeps a child that fills one pipe from blocking while the
    // other is being read.
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    int open = 2;
    char buffer[65536];
    while (open > 0) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        for (int i = 0; i < 2; ++i) {
            // POLLHUP is accepted with POLLIN because a pipe whose writer closed may report only
            // the hang-up; the read then returns 0.
            if (fds[i].fd >= 0 && (fds[i].revents & (POLLIN | POLLHUP))) {
                const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
                // End of file or a read error closes that pipe, and the loop ends once both are
                // closed.
                if (n <= 0) {
                    ::close(fds[i].fd);
                    fds[i].fd = -1;
                    --open;
                } else {
                    (i == 0 ? result.out : result.err).append(buffer, static_cast<size_t>(n));
                }
            }
        }
    }
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    // ru_maxrss of the waited child, which Linux reports in kilobytes.
    result.peakMemoryKb = usage.ru_maxrss;
    // A child killed by a signal reports 128 plus the signal number, so SIGKILL (9) gives 137, as
    // a shell would.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

namespace {

// Writes the lowest `bytes` bytes, least significant first: 0x1234 with 2 bytes gives 0x34 then
// 0x12.
void putLe(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

}  // namespace

void writeToneWav(const fs::path& file, int sampleRate, int channels, double seconds,
                  int bitsPerSample) {
    // For example, 0.5 s at 44100 Hz is 22050 frames; stereo 16-bit then gives 22050 × 2 × 2 =
    // 88200 data bytes.
    const auto frames = static_cast<std::int64_t>(std::llround(seconds * sampleRate));
    const int bytesPerSample = bitsPerSample / 8;
    const std::uint32_t dataSize = static_cast<std::uint32_t>(frames * channels * bytesPerSample);
    std::string out;
    out += "RIFF";
    // 36 counts "WAVE", the 8-byte fmt chunk header, its 16-byte body and the 8-byte data chunk
    // header.
    putLe(out, 36 + dataSize, 4);
    out += "WAVEfmt ";
    putLe(out, 16, 4);
    // Format code 1 is plain PCM.
    putLe(out, 1, 2);
    putLe(out, static_cast<std::uint32_t>(channels), 2);
    putLe(out, static_cast<std::uint32_t>(sampleRate), 4);
    putLe(out, static_cast<std::uint32_t>(sampleRate * channels * bytesPerSample), 4);
    putLe(out, static_cast<std::uint32_t>(channels * bytesPerSample), 2);
    putLe(out, static_cast<std::uint32_t>(bitsPerSample), 2);
    out += "data";
    putLe(out, dataSize, 4);
    out.reserve(out.size() + dataSize);
    for (std::int64_t i = 0; i < frames; ++i) {
        for (int c = 0; c < channels; ++c) {
            // Channel c gets 440 + 220·c Hz at half of full scale.
            const double v = 0.5 * std::sin(2 * M_PI * (440.0 + 220.0 * c) * i / sampleRate);
            if (bitsPerSample == 8) {
                // 8-bit samples are unsigned around 128: v = 0.5 gives 191.5, which lround makes
                // 192.
                putLe(out, static_cast<std::uint32_t>(std::lround(128 + v * 127)), 1);
            } else if (bitsPerSample == 16) {
                // The int16 cast keeps the two's-complement form, so after putLe keeps two bytes,
                // -1 is stored as 0xFF 0xFF.
                putLe(out,
                      static_cast<std::uint32_t>(static_cast<std::int16_t>(std::lround(v * 32767))),
                      2);
            } else {
                putLe(out,
                      static_cast<std::uint32_t>(
                          static_cast<std::int32_t>(std::llround(v * 2147483647.0))),
                      4);
            }
        }
    }
    writeFile(file, out);
}

void writePcmWav(const fs::path& file, int sampleRate, int channels, int bitsPerSample,
                 const std::string& data) {
    const int blockAlign = channels * bitsPerSample / 8;
    const auto dataSize = static_cast<std::uint32_t>(data.size());
    std::string out = "RIFF";
    // The RIFF size counts the pad byte, but the data chunk size does not: 3 data bytes give a
    // RIFF size of 40, a data size of 3, and one appended zero byte.
    putLe(out, 36 + dataSize + dataSize % 2, 4);
    out += "WAVEfmt ";
    putLe(out, 16, 4);
    putLe(out, 1, 2);
    putLe(out, static_cast<std::uint32_t>(channels), 2);
    putLe(out, static_cast<std::uint32_t>(sampleRate), 4);
    putLe(out, static_cast<std::uint32_t>(sampleRate * blockAlign), 4);
    putLe(out, static_cast<std::uint32_t>(blockAlign), 2);
    putLe(out, static_cast<std::uint32_t>(bitsPerSample), 2);
    out += "data";
    putLe(out, dataSize, 4);
    out += data;
    if (dataSize % 2 != 0) {
        out.push_back('\0');
    }
    writeFile(file, out);
}

std::string pcmValueSweep(int bitsPerSample) {
    const int bytes = bitsPerSample / 8;
    // 16 bits give lowest -32768 and highest 32767.
    const std::int64_t lowest = -(std::int64_t{1} << (bitsPerSample - 1));
    const std::int64_t highest = -lowest - 1;
    // 8 and 16 bits: every value; wider: about 65536 values, the ends and zero among them.
    const std::int64_t step = bitsPerSample <= 16 ? 1 : (highest - lowest) / 65535;
    std::vector<std::int64_t> values;
    for (std::int64_t v = lowest; v < highest; v += step) {
        values.push_back(v);
    }
    // The loop stops below highest, so the top value is added here; zero is appended too, so it is
    // present even when the step skips it.
    values.push_back(highest);
    values.push_back(0);
    std::string out;
    for (std::int64_t v : values) {
        // 8-bit data is stored unsigned: -128 becomes 0 and 127 becomes 255. Wider negatives are
        // written in the low bytes of their two's-complement form.
        const std::int64_t stored = bytes == 1 ? v + 128 : v;
        putLe(out, static_cast<std::uint32_t>(stored), bytes);
    }
    return out;
}

std::string pcmDataWithPython(const fs::path& file) {
    const CommandResult r = run({"python3", "-c",
                                 "import sys, wave\n"
                                 "w = wave.open(sys.argv[1], 'rb')\n"
                                 "sys.stdout.buffer.write(w.readframes(w.getnframes()))\n",
                                 file.string()});
    // EXPECT rather than throw: the test is marked failed but goes on with whatever output came
    // back.
    EXPECT_EQ(r.exitCode, 0) << file << ": " << r.err;
    return r.out;
}

void ffmpegGenerate(const fs::path& file, const std::vector<std::string>& sources,
                    const std::vector<std::string>& outputArgs) {
    // The global options come first, then one lavfi input per source, then outputArgs, with the
    // output file last; -y overwrites it.
    std::vector<std::string> argv = {"ffmpeg", "-nostdin", "-v", "error", "-y"};
    for (const std::string& source : sources) {
        argv.insert(argv.end(), {"-f", "lavfi", "-i", source});
    }
    argv.insert(argv.end(), outputArgs.begin(), outputArgs.end());
    argv.push_back(file.string());
    const CommandResult r = run(argv);
    if (r.exitCode != 0) {
        throw std::runtime_error("ffmpeg failed for " + file.string() + ": " + r.err);
    }
}

void ffmpegTone(const fs::path& file, double seconds, const std::vector<std::string>& outputArgs,
                int sampleRate, int channels) {
    // The channel count comes before the caller's arguments; std::to_string writes the duration
    // with six decimals, so 1.0 becomes "1.000000".
    std::vector<std::string> args = {"-ac", std::to_string(channels)};
    args.insert(args.end(), outputArgs.begin(), outputArgs.end());
    ffmpegGenerate(file,
                   {"sine=frequency=440:sample_rate=" + std::to_string(sampleRate) +
                    ":duration=" + std::to_string(seconds)},
                   args);
}

std::string gainTagsWithMutagen(const fs::path& file) {
    // The script keeps the part after the last ':' of each key, in upper case, so a key ending in
    // ":replaygain_track_gain" becomes REPLAYGAIN_TRACK_GAIN. Byte values are decoded to text, and
    // the sorted lines make the output stable.
    const CommandResult r =
        run({"/usr/bin/python3", "-c",
             "import sys, mutagen\n"
             "f = mutagen.File(sys.argv[1])\n"
             "lines = []\n"
             "for key, value in (f.tags.items() if f.tags else []):\n"
             "    values = value.text if hasattr(value, 'text') else value\n"
             "    name = key.split(':')[-1].upper()\n"
             "    if 'REPLAYGAIN' in name or 'R128' in name:\n"
             "        lines += [name + '=' + (bytes(v).decode() if isinstance(v, "
             "bytes) else str(v)) for v in values]\n"
             "print('\\n'.join(sorted(lines)))\n",
             file.string()});
    if (r.exitCode != 0) {
        throw std::runtime_error("mutagen could not read " + file.string() + ": " + r.err);
    }
    return r.out;
}

std::string gainTag(const std::string& lines, const std::string& name) {
    const std::string label = name + "=";
    for (std::size_t at = 0; at < lines.size();) {
        // The last line may lack a newline; find then gives npos, which min clamps to the end.
        const std::size_t end = std::min(lines.find('\n', at), lines.size());
        // A name must match at the start of a line, with the same case: in "A=1\nB=2", B is found
        // at offset 4 and "2" is returned.
        if (lines.compare(at, label.size(), label) == 0) {
            return lines.substr(at + label.size(), end - at - label.size());
        }
        at = end + 1;
    }
    return {};
}

FfmpegLoudness loudnessWithFfmpeg(const fs::path& file, const std::string& before) {
    const CommandResult r =
        run({"ffmpeg", "-nostdin", "-nostats", "-hide_banner", "-i", file.string(), "-af",
             (before.empty() ? "" : before + ",") + "ebur128=peak=sample+true:framelog=verbose",
             "-f", "null", "-"});
    // Searching from "Summary:" skips the per-frame lines that framelog=verbose prints before it.
    const std::size_t summary = r.err.find("Summary:");
    if (r.exitCode != 0 || summary == std::string::npos) {
        throw std::runtime_error("ffmpeg could not measure " + file.string() + ": " + r.err);
    }
    // The value after a label, searched from a heading on.
    const auto value = [&](const std::string& heading, const std::string& label) {
        // Both peaks use the label "Peak:", so the heading chooses which one is read.
        const std::size_t section = r.err.find(heading, summary);
        const std::size_t at = section == std::string::npos ? section : r.err.find(label, section);
        if (at == std::string::npos) {
            throw std::runtime_error("no " + heading + " in ffmpeg's summary of " + file.string());
        }
        // 24 characters follow the label; stod skips leading spaces and stops at the unit.
        const std::string text = r.err.substr(at + label.size(), 24);
        // "-inf" for silence.
        return text.find("-inf") < text.find_first_of("0123456789")
                   ? -std::numeric_limits<double>::infinity()
                   : std::stod(text);
    };
    FfmpegLoudness loudness;
    loudness.integrated = value("Integrated loudness:", "I:");
    loudness.range = value("Loudness range:", "LRA:");
    loudness.samplePeak = value("Sample peak:", "Peak:");
    loudness.truePeak = value("True peak:", "Peak:");
    return loudness;
}

void ffmpegVideo(const fs::path& file, double seconds, const std::vector<std::string>& outputArgs) {
    const std::string length = std::to_string(seconds);
    ffmpegGenerate(
        file,
        {"testsrc=size=64x48:rate=10:duration=" + length, "sine=frequency=330:duration=" + length},
        outputArgs);
}

// The complete file is made under a hidden name beside the target, read back whole, and removed
// before being cut.
void writeCutMediaFile(const fs::path& file, std::size_t bytes) {
    const std::string ext = file.extension().string();
    const fs::path whole = file.parent_path() / (".whole" + ext);
    const std::vector<std::string> title = {"-metadata", "title=Cut short"};
    const auto with = [&title](std::vector<std::string> args) {
        args.insert(args.end(), title.begin(), title.end());
        return args;
    };
    if (ext == ".wav") {
        ffmpegTone(whole, 1.0, with({"-c:a", "pcm_s16le"}));
    } else if (ext == ".mp3") {
        ffmpegTone(whole, 1.0, with({"-c:a", "libmp3lame"}));
    } else if (ext == ".ogg") {
        ffmpegTone(whole, 1.0, with({"-c:a", "libvorbis"}));
    } else if (ext == ".wma") {
        ffmpegTone(whole, 1.0, with({"-c:a", "wmav2"}));
    } else {
        // Any extension not listed above gets an MPEG-4 video with MP3 audio.
        ffmpegVideo(whole, 1.0, with({"-c:v", "mpeg4", "-c:a", "libmp3lame"}));
    }
    const std::string data = readFile(whole);
    fs::remove(whole);
    // ASSERT returns from this function early, so a cut no shorter than the whole file leaves no
    // file written.
    ASSERT_GT(data.size(), bytes) << file;
    writeFile(file, data.substr(0, bytes));
}

std::map<std::string, std::string> probe(const fs::path& file) {
    std::map<std::string, std::string> fields;
    const CommandResult streams =
        run({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
             "stream=codec_name,sample_rate,channels,bit_rate,duration:stream_tags", "-of",
             "default=noprint_wrappers=1", file.string()});
    const CommandResult format = run({"ffprobe", "-v", "error", "-show_entries",
                                      "format=duration,format_name,bit_rate:format_tags", "-of",
                                      "default=noprint_wrappers=1", file.string()});
    // On failure the map holds only "error".
    if (streams.exitCode != 0 || format.exitCode != 0) {
        fields["error"] = streams.err + format.err;
        return fields;
    }
    auto parse = [&fields](const std::string& text, const std::string& prefix) {
        std::istringstream lines(text);
        std::string line;
        while (std::getline(lines, line)) {
            const auto eq = line.find('=');
            if (eq == std::string::npos) {
                continue;
            }
            std::string key = line.substr(0, eq);
            // rfind at position 0 tests for a prefix; tags keep their "TAG:" key, so a tag on both
            // the stream and the container takes the container's value, because format output is
            // parsed second.
            if (key.rfind("TAG:", 0) != 0) {
                key = prefix + key;
            }
            fields[key] = line.substr(eq + 1);
        }
    };
    parse(streams.out, "");
    // Format fields are prefixed, so the container's "duration" is stored as "format_duration".
    parse(format.out, "format_");
    return fields;
}

// Only the first audio stream is decoded, as raw s16le on standard output.
std::vector<std::int16_t> decodeWithFfmpeg(const fs::path& file) {
    const CommandResult r = run({"ffmpeg", "-nostdin", "-v", "error", "-i", file.string(), "-map",
                                 "0:a:0", "-f", "s16le", "-acodec", "pcm_s16le", "-"});
    if (r.exitCode != 0) {
        throw std::runtime_error("ffmpeg cannot decode " + file.string() + ": " + r.err);
    }
    // An odd trailing byte is dropped by the division.
    std::vector<std::int16_t> samples(r.out.size() / 2);
    std::memcpy(samples.data(), r.out.data(), samples.size() * 2);
    return samples;
}

namespace {
// Used as both the user id and the group id.
constexpr uid_t kUnprivileged = 65534;  // nobody
}

int runUnprivileged(const std::function<int()>& body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The group is changed first because, after setuid, a process that is no longer root
        // cannot change its group. A caller that is not root runs body as itself.
        if (::geteuid() == 0 && (::setgid(kUnprivileged) != 0 || ::setuid(kUnprivileged) != 0)) {
            _exit(254);
        }
        int result = 255;
        try {
            result = body();
        } catch (...) {
            result = 253;
        }
        // Codes 254 (identity not taken) and 253 (body threw) mark the child's own failures; only
        // the low 8 bits of the value reach the parent.
        _exit(result);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void chownToUnprivileged(const fs::path& path) {
    if (::geteuid() != 0) {
        return;
    }
    // lchown changes a symbolic link itself rather than its target, and the directory iterator
    // does not follow links into other folders.
    if (::lchown(path.c_str(), kUnprivileged, kUnprivileged) != 0) {
        throw std::runtime_error("cannot chown " + path.string());
    }
    if (fs::is_directory(path)) {
        for (const auto& entry : fs::recursive_directory_iterator(path)) {
            if (::lchown(entry.path().c_str(), kUnprivileged, kUnprivileged) != 0) {
                throw std::runtime_error("cannot chown " + entry.path().string());
            }
        }
    }
}

void saveFuzzSeed(const std::string& fuzzer, const fs::path& file) {
    const char* root = std::getenv("VARNEL_FUZZ_SEEDS");
    if (root == nullptr || root[0] == '\0' || !fs::is_regular_file(file)) {
        return;
    }
    const fs::path folder = fs::path(root) / fuzzer;
    fs::create_directories(folder);
    // The process id and this counter keep copies apart across parallel test processes and
    // repeated file names.
    static int counter = 0;
    fs::copy_file(file,
                  folder / (std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" +
                            file.filename().string()),
                  fs::copy_options::overwrite_existing);
}

// Assembles the value from the byte at `at`+3 down to `at`, so 01 00 00 00 gives 1; at() throws if
// fewer than four bytes remain.
std::uint32_t le32(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) {
        value =
            (value << 8) | static_cast<unsigned char>(bytes.at(at + static_cast<std::size_t>(i)));
    }
    return value;
}

std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + file.string());
    }
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A stream that failed to open also fails the write, so this one check covers both.
    if (!out) {
        throw std::runtime_error("cannot write " + file.string());
    }
}

}  // namespace varnel::test
