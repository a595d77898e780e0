#include <gtest/gtest.h>

#include <cerrno>

#include "base/Error.h"
#include "media/FfmpegHandles.h"

using namespace varnel;

// What FFmpeg reports is raised as the error that tells the user where to
// look: the file system (missing, out of reach, disk full or read-only) or the
// data. The message names the file, the step and FFmpeg's own words.
TEST(FfmpegErrors, FileSystemCausesAreFileErrors) {
    const struct {
        int error;
        bool fileSystem;
    } cases[] = {
        {AVERROR(ENOENT), true},  {AVERROR(EACCES), true},
        {AVERROR(EPERM), true},   {AVERROR(EISDIR), true},
        {AVERROR(ENOTDIR), true}, {AVERROR(ENAMETOOLONG), true},
        {AVERROR(EIO), true},     {AVERROR(ENOSPC), true},
        {AVERROR(EDQUOT), true},  {AVERROR(EFBIG), true},
        {AVERROR(EROFS), true},   {AVERROR_INVALIDDATA, false},
        {AVERROR(EINVAL), false}, {AVERROR(ENOMEM), false},
        {AVERROR_EOF, false},     {AVERROR_DECODER_NOT_FOUND, false},
    };
    for (const auto& c : cases) {
        const std::string words = media::ffmpeg::errorText(c.error);
        SCOPED_TRACE(words);
        try {
            media::ffmpeg::raise("Cannot write", "/music/a.rm", "cannot write the header", c.error);
        } catch (const FileError& e) {
            EXPECT_TRUE(c.fileSystem);
            EXPECT_EQ(std::string(e.what()),
                      "Cannot write /music/a.rm: cannot write the header: " + words);
        } catch (const MediaError& e) {
            EXPECT_FALSE(c.fileSystem);
            EXPECT_EQ(std::string(e.what()),
                      "Cannot write /music/a.rm: cannot write the header: " + words);
        }
    }
}
