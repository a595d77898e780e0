#include <gtest/gtest.h>

#include "EncodeTestSupport.h"
#include "base/Error.h"
#include "media/TAudioFile2.h"

namespace varnel::test {
namespace {

// Every encoder that cannot write its file says so, naming the target the
// user knows rather than the temporary file it writes to.
TEST(AudioEncoders, ReportAFileTheyCannotCreateByTheTargetName) {
    TempDir dir;
    const auto missing = dir / "no such folder" / "out.tmp";
    const std::vector<media::OutputFormat> formats = {media::WavFormat{}, media::Mp3Format{},
                                                      media::OggFormat{}, media::WmaFormat{}};
    for (const media::OutputFormat& format : formats) {
        try {
            media::makeAudioEncoder(format, 44100, 2, missing, "/music/song.out");
            ADD_FAILURE() << "no error for format " << format.index();
        } catch (const FileError& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find("/music/song.out"), std::string::npos) << message;
            EXPECT_EQ(message.find("out.tmp"), std::string::npos) << message;
            EXPECT_NE(message.find("No such file or directory"), std::string::npos) << message;
        }
    }
}

TEST(AudioEncoders, RefuseToWriteWithoutAFormat) {
    TempDir dir;
    EXPECT_THROW(media::makeAudioEncoder(std::monostate{}, 44100, 2, dir / "x", "x"),
                 SettingsError);
    EXPECT_THROW(media::makeAudioEncoder(media::WavFormat{}, 0, 2, dir / "x", "x"), SettingsError);
}

// /dev/full takes no data: the encoder reports it when the data goes out.
TEST(AudioEncoders, ReportAFullDisk) {
    const std::vector<media::OutputFormat> formats = {media::WavFormat{}, media::Mp3Format{},
                                                      media::OggFormat{}, media::WmaFormat{}};
    for (const media::OutputFormat& format : formats) {
        try {
            auto encoder = media::makeAudioEncoder(format, 44100, 2, "/dev/full", "/music/full");
            encodeSignal(*encoder, 3);
            ADD_FAILURE() << "no error for format " << format.index();
        } catch (const FileError& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find("/music/full"), std::string::npos) << message;
            EXPECT_NE(message.find("No space left on device"), std::string::npos) << message;
        }
    }
}

}  // namespace
}  // namespace varnel::test

namespace varnel::test {

// The output gets its name only at Close, and never one that is taken: a file
// that appeared under the name meanwhile stays as it was.
TEST(AudioEncoders, NeverReplaceAFileOfTheirName) {
    TempDir dir;
    const std::filesystem::path out = dir / "taken.wav";
    TAudioFile2 writer;
    writer.SetWavFormat(8000, 1, 16);
    writer.SetInputFormat(8000, 1);
    writer.Create(out.string(), 0);
    SampleBlock block;
    block.channels = 1;
    block.samples.assign(800, 0.25f);
    writer.Write(block);
    writeFile(out, "someone else's");
    EXPECT_THROW(writer.Close(), FileError);
    EXPECT_TRUE(readFile(out) == "someone else's");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

}  // namespace varnel::test
