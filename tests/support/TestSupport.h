#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace varnel::test {

// A fresh folder under the system temp folder, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

struct CommandResult {
    int exitCode = -1;
    std::string out;        // standard output
    std::string err;        // standard error
    long peakMemoryKb = 0;  // the most memory the program held at once (resident, KiB)
};

// Runs a program with arguments (no shell) and collects its output.
CommandResult run(const std::vector<std::string>& argv);

// Writes a deterministic test tone as a PCM WAV file: a sine per channel
// (440 Hz left, 660 Hz right, and so on) at half scale.
void writeToneWav(const std::filesystem::path& file, int sampleRate, int channels, double seconds,
                  int bitsPerSample = 16);

// Writes a PCM WAV file around sample bytes given as they are stored
// (little-endian, 8-bit unsigned), for tests that need exact sample values.
void writePcmWav(const std::filesystem::path& file, int sampleRate, int channels, int bitsPerSample,
                 const std::string& data);

// Every sample value of a width, once, from the lowest to the highest, as
// stored in a WAV file; for 24 and 32 bits a spread of values that includes
// both ends of the range and zero.
std::string pcmValueSweep(int bitsPerSample);

// The sample bytes of a WAV file as Python's wave module reads them, so that
// an output is judged by a reader none of us wrote. Fails the test when
// Python refuses the file.
std::string pcmDataWithPython(const std::filesystem::path& file);

// Runs ffmpeg on generated inputs ("-f lavfi -i <source>" each) into file,
// with outputArgs before it; throws when ffmpeg fails.
void ffmpegGenerate(const std::filesystem::path& file, const std::vector<std::string>& sources,
                    const std::vector<std::string>& outputArgs);

// Makes a file with ffmpeg from a generated tone: `ffmpeg -f lavfi -i sine... args... file`.
void ffmpegTone(const std::filesystem::path& file, double seconds,
                const std::vector<std::string>& outputArgs, int sampleRate = 44100,
                int channels = 2);

// Makes a small video with ffmpeg: a test picture and a tone of the given
// length, encoded by outputArgs (codecs) into file.
void ffmpegVideo(const std::filesystem::path& file, double seconds,
                 const std::vector<std::string>& outputArgs);

// A file of the kind its extension names (".wav", ".mp3", ".ogg", ".wma" or a
// video such as ".avi"), made by ffmpeg with a title tag and then cut after its
// first `bytes` bytes, as a download that broke off leaves it.
void writeCutMediaFile(const std::filesystem::path& file, std::size_t bytes);

// What ffprobe says of a file's first audio stream and its container:
// codec_name, sample_rate, channels, bit_rate, duration (stream),
// format_duration, format_format_name, format_bit_rate, and TAG:<name> for the tags
// of the container and of the stream (Ogg keeps its comments on the stream).
std::map<std::string, std::string> probe(const std::filesystem::path& file);

// What ffmpeg's ebur128 filter reports for a whole file (its summary, printed
// to one decimal): integrated loudness (LUFS), loudness range (LU), and the
// sample and true peaks (dBFS), of the file's audio after the ffmpeg filters
// `before` when given. Throws when ffmpeg refuses the file or prints no summary.
struct FfmpegLoudness {
    double integrated = 0.0;
    double range = 0.0;
    double samplePeak = 0.0;
    double truePeak = 0.0;
};
FfmpegLoudness loudnessWithFfmpeg(const std::filesystem::path& file,
                                  const std::string& before = "");

// The loudness tags mutagen finds in a file (ReplayGain and R128 gains, under
// whatever their format calls them: ID3v2 TXXX frames, Vorbis comments, ASF
// attributes, MP4 freeform atoms), one "NAME=value" line each, the names in
// upper case, sorted.
std::string gainTagsWithMutagen(const std::filesystem::path& file);

// The value of NAME in gainTagsWithMutagen's lines; empty when it has none.
std::string gainTag(const std::string& lines, const std::string& name);

// Decodes a file with ffmpeg to interleaved signed 16-bit samples.
std::vector<std::int16_t> decodeWithFfmpeg(const std::filesystem::path& file);

// Runs body in a child process that, when the tests run as root, first takes
// the identity of an unprivileged user, so that permission checks apply (root
// writes anywhere). Returns body's result, or -1 if the child died. Give the
// child what it needs with chownToUnprivileged first.
int runUnprivileged(const std::function<int()>& body);

// Hands a file or folder (recursively) to the user runUnprivileged takes.
void chownToUnprivileged(const std::filesystem::path& path);

// When VARNEL_FUZZ_SEEDS names a folder, copies the file into its subfolder
// named after the fuzzer, so that tests build the fuzzers' seed corpus.
void saveFuzzSeed(const std::string& fuzzer, const std::filesystem::path& file);

// The little-endian 32-bit number at a byte offset.
std::uint32_t le32(const std::string& bytes, std::size_t at);

std::string readFile(const std::filesystem::path& file);
void writeFile(const std::filesystem::path& file, const std::string& bytes);

}  // namespace varnel::test
