// Album gains: which rows form an album, which albums get values, and the
// rewrite that adds them to outputs already published.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ConvertFixture.h"
#include "convert/AlbumGain.h"
#include "joblist/JobTexts.h"

namespace fs = std::filesystem;
using namespace varnel;
using namespace varnel::test;

namespace {

// A FLAC file of pink noise with an artist and album tag.
fs::path taggedNoise(const fs::path& file, double seconds, const std::string& album, int seed = 1) {
    const CommandResult r =
        run({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
             "anoisesrc=color=pink:amplitude=0.3:seed=" + std::to_string(seed) +
                 ":r=44100:d=" + std::to_string(seconds),
             "-ac", "2", "-metadata", "artist=X", "-metadata", "album=" + album, file.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return file;
}

// The number of sample frames ffmpeg decodes from a file, -1 when it reports an error.
long decodedFrames(const fs::path& file) {
    const CommandResult r = run({"ffmpeg", "-nostdin", "-v", "error", "-xerror", "-i",
                                 file.string(), "-f", "s16le", "-ac", "1", "-"});
    return r.exitCode == 0 && r.err.empty() ? static_cast<long>(r.out.size() / 2) : -1;
}

}  // namespace

TEST(AlbumGain, RowsOfOneAlbumArtistOrArtistAndAlbumFormAnAlbum) {
    const auto info = [](std::string artist, std::string albumArtist, std::string album) {
        AudioFileinfo i;
        i.Artist = std::move(artist);
        i.AlbumArtist = std::move(albumArtist);
        i.Album = std::move(album);
        return i;
    };
    struct Case {
        AudioFileinfo a;
        AudioFileinfo b;
        bool together;
    };
    const Case cases[] = {
        {info("X", "", "A"), info("X", "", "A"), true},
        {info("X", "", "A"), info("Y", "X", "A"), true},  // the album artist wins
        {info("X", "Z", "A"), info("X", "", "A"), false},
        {info("X", "", "A"), info("X", "", "B"), false},
        {info("X", "", "A"), info("x", "", "A"), false},  // as written
        {info("ab", "", "c"), info("a", "", "bc"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a.Artist + "/" + c.a.AlbumArtist + "/" + c.a.Album + " and " + c.b.Artist +
                     "/" + c.b.AlbumArtist + "/" + c.b.Album);
        EXPECT_FALSE(albumKey(c.a).empty());
        EXPECT_EQ(albumKey(c.a) == albumKey(c.b), c.together);
    }
    // No album, no album: whoever the artist.
    EXPECT_EQ(albumKey(info("X", "Z", "")), "");
}

// A row of the album that failed leaves the album without values (they would
// describe part of it); the rows of other albums still get theirs.
TEST(AlbumGain, AnAlbumWithAFailedRowGetsNoAlbumValues) {
    TempDir sources;
    ConvertFixture f("[Loudness]\nTags=2\n");
    f.converter().setKeepGoing(true);
    const fs::path gone = taggedNoise(sources / "a2.flac", 4, "A", 3);
    f.jobs().addFiles({taggedNoise(sources / "a1.flac", 4, "A", 1).string(), gone.string(),
                       taggedNoise(sources / "b1.flac", 4, "B", 2).string()});
    fs::remove(gone);
    f.convertTo(kFormatFlac);
    ASSERT_EQ(f.jobs().row(1).status, kStatusFailed);
    ASSERT_EQ(f.jobs().row(0).status, kStatusFinish);

    const std::string a = gainTagsWithMutagen(f.out("a1.flac"));
    EXPECT_NE(gainTag(a, "REPLAYGAIN_TRACK_GAIN"), "") << a;
    EXPECT_EQ(gainTag(a, "REPLAYGAIN_ALBUM_GAIN"), "") << a;
    const std::string b = gainTagsWithMutagen(f.out("b1.flac"));
    EXPECT_NE(gainTag(b, "REPLAYGAIN_ALBUM_GAIN"), "") << b;
    // An album of one song: its album's values are its own.
    EXPECT_EQ(gainTag(b, "REPLAYGAIN_ALBUM_PEAK"), gainTag(b, "REPLAYGAIN_TRACK_PEAK"));
}

// The program is killed while it adds an album's values: after the first
// output got them (keeping the permissions it had) and with the second one's
// new copy written but not yet in place. Every output is whole and decodes to
// its full length, with the album's values or without them, and no copy is
// left behind.
TEST(AlbumGain, AKilledRewriteLeavesEveryOutputWhole) {
    TempDir sources;
    TempDir out;
    const std::vector<std::string> files = {
        taggedNoise(sources / "one.flac", 5, "A", 1).string(),
        taggedNoise(sources / "two.flac", 5, "A", 2).string(),
    };
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        ConvertFixture f("[Loudness]\nTags=2\n");
        f.converter().setOutputFolder(out.path().string());
        int rewrites = 0;
        f.converter().setBeforeAlbumRewrite([&](const std::string& file) {
            if (++rewrites == 1) {
                ::chmod(file.c_str(), 0640);
                return;
            }
            // Tell the test where this run's own folder is, then wait to be killed.
            const std::string folder = f.dir.path().string();
            if (::write(ready[1], folder.data(), folder.size()) ==
                static_cast<ssize_t>(folder.size())) {
                for (;;) {
                    ::pause();
                }
            }
            ::_exit(2);
        });
        f.jobs().addFiles(files);
        f.convertTo(kFormatFlac);
        ::_exit(1);  // never reached the second rewrite
    }
    ::close(ready[1]);
    std::string childFolder(4096, '\0');
    const ssize_t got = ::read(ready[0], childFolder.data(), childFolder.size());
    ::close(ready[0]);
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_GT(got, 0) << "the child ended with " << status;
    childFolder.resize(static_cast<std::size_t>(got));
    std::error_code ec;
    fs::remove_all(childFolder, ec);

    EXPECT_EQ(entriesOf(out.path()), (std::vector<std::string>{"one.flac", "two.flac"}));
    for (const char* name : {"one.flac", "two.flac"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(decodedFrames(out / name), 5 * 44100);
    }
    const std::string one = gainTagsWithMutagen(out / "one.flac");
    EXPECT_NE(gainTag(one, "REPLAYGAIN_ALBUM_GAIN"), "") << one;
    struct stat st {};
    ASSERT_EQ(::stat((out / "one.flac").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    const std::string two = gainTagsWithMutagen(out / "two.flac");
    EXPECT_NE(gainTag(two, "REPLAYGAIN_TRACK_GAIN"), "") << two;
    EXPECT_EQ(gainTag(two, "REPLAYGAIN_ALBUM_GAIN"), "") << two;
}

// A Stop while album values are written ends that step between two files:
// the output being rewritten gets its values whole, the next keeps its
// track's, and the user is told.
TEST(AlbumGain, AStopDuringTheAlbumStepEndsItBetweenTwoFiles) {
    TempDir sources;
    ConvertFixture f("[Loudness]\nTags=2\n");
    f.jobs().addFiles({taggedNoise(sources / "one.flac", 3, "A", 1).string(),
                       taggedNoise(sources / "two.flac", 3, "A", 2).string()});
    std::vector<std::string> rewritten;
    f.converter().setBeforeAlbumRewrite([&](const std::string& file) {
        rewritten.push_back(fs::path(file).filename().string());
        f.converter().StopConverting();
    });
    f.convertTo(kFormatFlac);
    EXPECT_EQ(rewritten, std::vector<std::string>{"one.flac"});
    EXPECT_EQ(f.jobs().row(1).status, kStatusFinish);
    EXPECT_NE(gainTag(gainTagsWithMutagen(f.out("one.flac")), "REPLAYGAIN_ALBUM_GAIN"), "");
    const std::string two = gainTagsWithMutagen(f.out("two.flac"));
    EXPECT_EQ(gainTag(two, "REPLAYGAIN_ALBUM_GAIN"), "") << two;
    EXPECT_NE(gainTag(two, "REPLAYGAIN_TRACK_GAIN"), "") << two;
    ASSERT_EQ(f.warnings.size(), 1u);
    EXPECT_NE(f.warnings[0].find("1 of 2 outputs have their track's only"), std::string::npos)
        << f.warnings[0];
    for (const char* name : {"one.flac", "two.flac"}) {
        EXPECT_EQ(decodedFrames(f.out(name)), 3 * 44100) << name;
    }
}
