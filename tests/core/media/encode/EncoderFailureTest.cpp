#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "EncodeTestSupport.h"
#include "base/Error.h"
#include "media/TAudioFile2.h"
#include "media/TAudioFile2LameEnc.h"

namespace varnel::test {
namespace {

// Every encoder that cannot write its file says so, naming the target the
// user knows rather than the temporary file it writes to.
TEST(AudioEncoders, ReportAFileTheyCannotCreateByTheTargetName) {
    TempDir dir;
    const auto missing = dir / "no such folder" / "out.tmp";
    const std::vector<media::OutputFormat> formats = {
        media::WavFormat{},  media::Mp3Format{},  media::OggFormat{}, media::WmaFormat{},
        media::FlacFormat{}, media::OpusFormat{}, media::AacFormat{}};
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
    const std::vector<media::OutputFormat> formats = {
        media::WavFormat{},  media::Mp3Format{},  media::OggFormat{}, media::WmaFormat{},
        media::FlacFormat{}, media::OpusFormat{}, media::AacFormat{}};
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

// The output gets its name only when the completed file is published, and
// never one that is taken: a file that appeared under the name meanwhile stays
// as it was.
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
    std::unique_ptr<AtomicFile> completed = writer.CloseUnpublished();
    ASSERT_TRUE(completed);
    EXPECT_THROW(completed->commit(), FileError);
    completed.reset();
    EXPECT_TRUE(readFile(out) == "someone else's");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

// An output that was not completed never gets a name, however the writer is
// left: by the next Create, by Close, by Active(false) or by going away. Only
// what CloseUnpublished hands over is published, by its caller.
TEST(AudioEncoders, AnOutputNotCompletedIsAbandoned) {
    TempDir dir;
    const std::filesystem::path partial = dir / "partial.mp3";
    const std::filesystem::path next = dir / "next.mp3";
    const std::vector<std::pair<std::string, std::function<void(std::unique_ptr<TAudioFile2>&)>>>
        ends = {
            {"Create", [&](auto& writer) { writer->Create(next.string(), 0); }},
            {"Close", [](auto& writer) { writer->Close(); }},
            {"Active", [](auto& writer) { writer->Active(false); }},
            {"destruction", [](auto& writer) { writer.reset(); }},
        };
    for (const auto& [name, end] : ends) {
        SCOPED_TRACE(name);
        auto writer = std::make_unique<TAudioFile2>();
        writer->SetMp3Encoder(TAudioFile2LameEnc());
        writer->SetInputFormat(8000, 1);
        writer->Create(partial.string(), 0);
        SampleBlock block;
        block.channels = 1;
        block.samples.assign(8000, 0.25f);
        writer->Write(block);
        end(writer);
        EXPECT_FALSE(std::filesystem::exists(partial));
        if (writer && writer->IsOpen()) {
            // The next output is there to be completed, and only that one is named.
            writer->Write(block);
            std::unique_ptr<AtomicFile> completed = writer->CloseUnpublished();
            ASSERT_TRUE(completed);
            completed->commit();
            EXPECT_GT(std::filesystem::file_size(next), 0u);
            std::filesystem::remove(next);
        }
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 0);
    }
}

}  // namespace varnel::test
