// Tags from every source container into every output format, end to end
// through varnel-cli, judged by mutagen and ffprobe. The sources are made
// here with ffmpeg and tagged with mutagen.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "CliChild.h"
#include "TestSupport.h"

namespace fs = std::filesystem;
using namespace varnel::test;

namespace {

// The helper is run with the system python3 for all tagging and reading. Its "write" takes a tag
// layout, a file, a JSON object of fields, and an optional picture path and MIME type. Its "read"
// output is compared against sorted key=value lines.
const std::string kHelper = VARNEL_SOURCE_DIR "/tests/support/tagged_file.py";

// The fields every source is tagged with, as the helper names them.
const std::map<std::string, std::string> kFields = {
    {"artist", "Artist"}, {"album", "Album"},      {"year", "2004"},        {"comment", "Nice"},
    {"genre", "Rock"},    {"track", "3"},          {"tracktotal", "12"},    {"disc", "1"},
    {"disctotal", "2"},   {"albumartist", "Band"}, {"composer", "Composer"}};

// Fields an ID3v1 tag has no room for.
const std::set<std::string> kNotInId3v1 = {"tracktotal", "disc", "disctotal", "albumartist",
                                           "composer"};

// One row of the table. It says how the half-second tone is encoded, which layout the helper
// writes, and which fields every output of this row is expected to lose.
struct Source {
    std::string kind;  // the helper's tag layout
    // Name of the source inside home/in. Outputs are named after the tagged title instead, so this
    // name never reaches the output folder.
    std::string file;
    std::vector<std::string> encode;  // ffmpeg output options
    // Set for the ID3v1 row only. Its source gets no picture and loses every field in kNotInId3v1,
    // whatever the output format.
    bool id3v1 = false;
    bool trackTotal = true;  // Windows Media attributes hold no track total
};

// Every kind must be unique, because every row of one run is written as "Title <kind>" into the
// same output folder. Aggregate order is kind, file, encode, id3v1, trackTotal, so the asf row
// clears trackTotal with its fifth value.
const Source kSources[] = {
    {"id3v23", "a.mp3", {"-c:a", "libmp3lame"}},       {"id3v24", "b.mp3", {"-c:a", "libmp3lame"}},
    {"id3v1", "c.mp3", {"-c:a", "libmp3lame"}, true},  {"vorbis", "d.ogg", {"-c:a", "libvorbis"}},
    {"asf", "e.wma", {"-c:a", "wmav2"}, false, false}, {"flac", "f.flac", {"-c:a", "flac"}},
    {"opus", "g.opus", {"-c:a", "libopus"}},           {"mp4", "h.m4a", {"-c:a", "aac"}},
    {"aiff", "i.aiff", {"-c:a", "pcm_s16be"}},         {"ape", "j.wv", {"-c:a", "wavpack"}},
};

// Lower-case hex, two digits per byte, high half first. For byte 0xA5 (165), 165 >> 4 = 10 gives
// 'a' and 165 & 15 = 5 gives '5', so the result is "a5". Pictures are compared this way against
// the helper's text output.
std::string hexOf(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (const unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Keys and values are pasted in verbatim, in map order, so they must hold no quotes or
// backslashes, as kFields does. {"a":"1","b":"2"} becomes {"a": "1", "b": "2"}.
std::string jsonOf(const std::map<std::string, std::string>& fields) {
    std::string out = "{";
    for (const auto& [key, value] : fields) {
        // Right after "{" the size is 1, so only the first pair goes without the leading comma.
        out += (out.size() > 1 ? ", \"" : "\"") + key + "\": \"" + value + "\"";
    }
    return out + "}";
}

// A small picture made by ffmpeg, in the format its extension names.
void makePicture(const fs::path& file) {
    // An ASSERT inside a void helper returns from the helper only. A caller that needs to stop
    // must check for the failure itself.
    ASSERT_EQ(run({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc=s=16x16", "-frames:v",
                   "1", file.string()})
                  .exitCode,
              0);
}

// What mutagen finds in a file, one "key=value" line a value.
std::string mutagenRead(const fs::path& file) {
    // EXPECT rather than ASSERT, so the function can still return. On failure, whatever stdout
    // held is returned, and the caller's comparison fails as well.
    const CommandResult r = run({"/usr/bin/python3", kHelper, "read", file.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
}

}  // namespace

TEST(TagTable, EveryFieldAndThePictureGoFromEachSourceIntoEachOutput) {
    TempDir home;
    // One cover serves every source. Its hex is what the helper must report for every output of a
    // source that carries a picture.
    const fs::path cover = home / "cover.jpg";
    makePicture(cover);
    const std::string coverHex = hexOf(readFile(cover));

    fs::create_directory(home / "in");
    std::vector<std::string> paths;
    // Each source gets a tone encoded as its row says, all of kFields, a title naming its kind,
    // and the cover unless it is ID3v1.
    for (const Source& s : kSources) {
        const fs::path file = home / "in" / s.file;
        ffmpegTone(file, 0.5, s.encode);
        std::map<std::string, std::string> fields = kFields;
        // The title must differ per row. One convert run writes all rows into one folder, named by
        // title.
        fields["title"] = "Title " + s.kind;
        std::vector<std::string> argv = {"/usr/bin/python3", kHelper,       "write", s.kind,
                                         file.string(),      jsonOf(fields)};
        // An ID3v1 tag holds no picture, so none is passed.
        if (!s.id3v1) {
            argv.push_back(cover.string());
        }
        const CommandResult r = run(argv);
        ASSERT_EQ(r.exitCode, 0) << s.kind << ": " << r.err;
        paths.push_back(file.string());
    }

    // All ten sources go through a single convert run per output format, one folder per format.
    // Seven formats make seventy outputs.
    for (const std::string to : {"mp3", "ogg", "wma", "wav", "flac", "opus", "m4a"}) {
        const fs::path out = home / ("out-" + to);
        std::vector<std::string> args = {"convert", "--to", to, "--out", out.string()};
        args.insert(args.end(), paths.begin(), paths.end());
        // Exit code 0 here means the whole batch converted. Per-file checks follow.
        const CommandResult r = run(cliCommand(home, args));
        ASSERT_EQ(r.exitCode, 0) << r.err;
        for (const Source& s : kSources) {
            SCOPED_TRACE(s.kind + " into " + to);
            // The row's title, from the tag, names the output.
            const fs::path output = out / ("Title " + s.kind + "." + to);
            ASSERT_TRUE(fs::exists(output)) << r.out;
            std::string expected;
            // For WAV the expected text stays empty: mutagen is expected to report no tags at all
            // there.
            if (std::string(to) != "wav") {
                std::map<std::string, std::string> fields = kFields;
                fields["title"] = "Title " + s.kind;
                std::set<std::string> lines;
                for (const auto& [key, value] : fields) {
                    // A field is expected missing when an ID3v1 source had no room for it.
                    // Tracktotal is also missing when the source cannot hold it (asf) or the
                    // output is WMA. So id3v1 into flac expects 7 lines with no picture. asf into
                    // flac expects 11 of the 12 fields plus the picture.
                    const bool lost =
                        (s.id3v1 && kNotInId3v1.contains(key)) ||
                        (key == "tracktotal" && (!s.trackTotal || to == std::string("wma")));
                    if (!lost) {
                        lines.insert(key + "=" + value);
                    }
                }
                if (!s.id3v1) {
                    // The 3 is kept verbatim from the helper's format. The picture's bytes are
                    // compared whole, through their hex.
                    lines.insert("picture=image/jpeg 3 " + coverHex);
                }
                // The std::set yields the lines sorted, joined by "\n", matching the helper's
                // sorted output.
                for (const std::string& line : lines) {
                    expected += line + "\n";
                }
            }
            EXPECT_EQ(mutagenRead(output), expected);
            // For MP3, ffprobe also checks the combined frames. Disc reads "1/2", and track reads
            // "3/12", or just "3" when the source held no total. ID3v1 rows never had those
            // fields, so they are skipped.
            if (std::string(to) == "mp3" && !s.id3v1) {
                auto probed = probe(output);
                EXPECT_EQ(probed["TAG:album_artist"], "Band");
                EXPECT_EQ(probed["TAG:composer"], "Composer");
                EXPECT_EQ(probed["TAG:disc"], "1/2");
                EXPECT_EQ(probed["TAG:track"], s.trackTotal ? "3/12" : "3");
            }
        }
    }
}

TEST(TagTable, HostilePicturesAreLeftOutWithAWarningNamingTheFile) {
    TempDir home;
    const fs::path text = home / "text.png";
    // Text saved under a .png name. The helper later declares it image/png, so the claim and the
    // bytes disagree.
    writeFile(text, "this is no picture at all");
    const fs::path huge = home / "huge.jpg";
    // Three leading bytes and 20 << 20 = 20971520 zeros make 20971523 bytes, the exact size the
    // warning must give.
    writeFile(huge, "\xFF\xD8\xFF" + std::string(20 << 20, '\0'));
    const struct {
        std::string kind, file, picture, mime, warning;
    } cases[] = {
        {"flac", "liar.flac", text.string(), "image/png",
         "liar.flac: its picture is not an image of the type it claims (image/png); it is left "
         "out"},
        {"id3v24", "huge.mp3", huge.string(), "image/jpeg",
         "huge.mp3: its picture of 20971523 bytes is larger than 16 MiB; it is left out"},
    };
    // Both sources go into one run, which must warn about each by path.
    std::vector<std::string> args = {"convert", "--to", "mp3", "--out", (home / "out").string()};
    for (const auto& c : cases) {
        const fs::path file = home / c.file;
        ffmpegTone(file, 0.3, {"-c:a", c.kind == "flac" ? "flac" : "libmp3lame"});
        // The picture and its MIME type are passed explicitly, so the declared type can differ
        // from the content.
        const CommandResult r = run({"/usr/bin/python3", kHelper, "write", c.kind, file.string(),
                                     "{\"title\": \"T " + c.kind + "\"}", c.picture, c.mime});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        args.push_back(file.string());
    }
    const CommandResult r = run(cliCommand(home, args));
    // A left-out picture is only a warning: the conversion still succeeds.
    EXPECT_EQ(r.exitCode, 0) << r.err;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // Each warning text begins with the source's file name, so joining it to home gives the
        // full path the CLI prints.
        EXPECT_NE(r.err.find("varnel-cli: warning: " + (home / c.warning).string()),
                  std::string::npos)
            << r.err;
        // The rest of the tags still arrive.
        EXPECT_EQ(mutagenRead(home / "out" / ("T " + c.kind + ".mp3")), "title=T " + c.kind + "\n");
    }
}

TEST(TagTable, ACoverFileBesideTheSourceIsTakenWhenTheSettingIsOn) {
    TempDir home;
    fs::create_directories(home / "album");
    const fs::path cover = home / "album" / "folder.png";
    makePicture(cover);
    const fs::path source = home / "album" / "song.flac";
    ffmpegTone(source, 0.3, {"-c:a", "flac"});
    ASSERT_EQ(run({"/usr/bin/python3", kHelper, "write", "flac", source.string(),
                   "{\"title\": \"Song\"}"})
                  .exitCode,
              0);
    // The same untagged-picture source is converted twice: first with the setting off, then on.
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on ? "on" : "off");
        fs::create_directories(home / "config" / "Varnel");
        // The setting is rewritten before each run, as CoverFiles=0 or 1 in [Main].
        writeFile(home / "config" / "Varnel" / "Varnel.ini",
                  std::string("[Main]\nCoverFiles=") + (on ? "1" : "0") + "\n");
        // Separate output folders, so the second run never meets the first run's Song.ogg.
        const fs::path out = home / (on ? "on" : "off");
        const CommandResult r = run(
            cliCommand(home, {"convert", "--to", "ogg", "--out", out.string(), source.string()}));
        ASSERT_EQ(r.exitCode, 0) << r.err;
        // With the setting on, folder.png beside the source becomes the picture, as image/png. The
        // source's own tags hold none.
        EXPECT_EQ(mutagenRead(out / "Song.ogg"),
                  on ? "picture=image/png 3 " + hexOf(readFile(cover)) + "\ntitle=Song\n"
                     : "title=Song\n");
    }
}

TEST(TagTable, ListJsonTellsTheFieldsAndWhatPictureThereIs) {
    TempDir home;
    const fs::path cover = home / "cover.jpg";
    makePicture(cover);
    const fs::path with = home / "with.flac";
    const fs::path without = home / "without.m4a";
    ffmpegTone(with, 1.0, {"-c:a", "flac"});
    ffmpegTone(without, 1.0, {"-c:a", "aac"});
    std::map<std::string, std::string> fields = kFields;
    fields["title"] = "Flac Title";
    // One file carries every field and the cover. The other carries only a title and a track
    // number, to show how absent values are reported.
    ASSERT_EQ(run({"/usr/bin/python3", kHelper, "write", "flac", with.string(), jsonOf(fields),
                   cover.string()})
                  .exitCode,
              0);
    ASSERT_EQ(run({"/usr/bin/python3", kHelper, "write", "mp4", without.string(),
                   "{\"title\": \"M\", \"track\": \"7\"}"})
                  .exitCode,
              0);
    const CommandResult r =
        run(cliCommand(home, {"list", "--json", with.string(), without.string()}));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The JSON is saved to a file so the Python check can load it. The script unpacks exactly two
    // rows.
    const fs::path json = home / "rows.json";
    writeFile(json, r.out);
    // The first row must match every wanted value, with the picture reported by MIME type and a
    // size equal to the cover's file size, passed as argv[2]. The second row must show track "7",
    // an empty trackTotal and a null picture.
    const CommandResult check =
        run({"/usr/bin/python3", "-c",
             "import json,sys; a,b=json.load(open(sys.argv[1]));"
             "want={'caption':'Flac Title','track':'3','trackTotal':'12','disc':'1',"
             "'discTotal':'2','albumArtist':'Band','composer':'Composer',"
             "'picture':{'mime':'image/jpeg','size':int(sys.argv[2])}};"
             "assert all(a[k]==v for k,v in want.items()), a;"
             "assert b['track']=='7' and b['trackTotal']=='' and b['picture'] is None, b",
             json.string(), std::to_string(fs::file_size(cover))});
    EXPECT_EQ(check.exitCode, 0) << check.err << r.out;
}

// Two artists stay two in Vorbis comments, and are joined where a tag has room for one text.
TEST(TagTable, SeveralValuesStaySeveralWhereTheOutputHasThem) {
    TempDir home;
    const fs::path source = home / "two.flac";
    ffmpegTone(source, 0.5, {"-c:a", "flac"});
    // Lists in the JSON make the helper write several values per field.
    ASSERT_EQ(run({"/usr/bin/python3", kHelper, "write", "flac", source.string(),
                   R"({"title": "Two", "artist": ["A1", "A2"], "genre": ["Rock", "Pop"],)"
                   R"( "albumartist": ["B1", "B2"], "composer": ["C1", "C2"]})"})
                  .exitCode,
              0);
    // Lines sorted. Windows Media attributes may stand more than once; the
    // author (artist) stands once, in the content description.
    const std::pair<std::string, std::string> cases[] = {
        {"ogg",
         "albumartist=B1\nalbumartist=B2\nartist=A1\nartist=A2\ncomposer=C1\ncomposer=C2\n"
         "genre=Pop\ngenre=Rock\ntitle=Two\n"},
        {"mp3", "albumartist=B1; B2\nartist=A1; A2\ncomposer=C1; C2\ngenre=Rock; Pop\ntitle=Two\n"},
        {"wma",
         "albumartist=B1\nalbumartist=B2\nartist=A1; A2\ncomposer=C1\ncomposer=C2\n"
         "genre=Pop\ngenre=Rock\ntitle=Two\n"},
        {"flac",
         "albumartist=B1\nalbumartist=B2\nartist=A1\nartist=A2\ncomposer=C1\ncomposer=C2\n"
         "genre=Pop\ngenre=Rock\ntitle=Two\n"},
        {"opus",
         "albumartist=B1\nalbumartist=B2\nartist=A1\nartist=A2\ncomposer=C1\ncomposer=C2\n"
         "genre=Pop\ngenre=Rock\ntitle=Two\n"},
        {"m4a", "albumartist=B1; B2\nartist=A1; A2\ncomposer=C1; C2\ngenre=Rock; Pop\ntitle=Two\n"},
    };
    // Where the output joins values, they stay in source order, as in "Rock; Pop". Where it keeps
    // them apart, the sorted lines put "genre=Pop" before "genre=Rock".
    for (const auto& [to, expected] : cases) {
        SCOPED_TRACE(to);
        const fs::path out = home / ("out-" + to);
        const CommandResult r =
            run(cliCommand(home, {"convert", "--to", to, "--out", out.string(), source.string()}));
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(mutagenRead(out / ("Two." + to)), expected);
    }
}

// A picture larger than a Windows Media attribute holds goes into the header's
// metadata library, byte for byte.
TEST(TagTable, ALargePictureArrivesWhole) {
    TempDir home;
    const fs::path cover = home / "large.jpg";
    // Random noise at high JPEG quality keeps the file from compressing small.
    ASSERT_EQ(run({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                   "nullsrc=s=400x400,geq=random(1)*255:128:128", "-frames:v", "1", "-q:v", "2",
                   cover.string()})
                  .exitCode,
              0);
    // The rest of the test only checks a large picture if the file really is large, so it stops
    // here otherwise.
    ASSERT_GT(fs::file_size(cover), 70000u);
    const fs::path source = home / "large.flac";
    ffmpegTone(source, 0.5, {"-c:a", "flac"});
    ASSERT_EQ(run({"/usr/bin/python3", kHelper, "write", "flac", source.string(),
                   "{\"title\": \"Large\"}", cover.string()})
                  .exitCode,
              0);
    // Every output is made from the one FLAC source, each in its own folder.
    for (const std::string to : {"wma", "mp3", "ogg", "flac", "opus", "m4a"}) {
        SCOPED_TRACE(to);
        const fs::path out = home / ("out-" + to);
        const CommandResult r =
            run(cliCommand(home, {"convert", "--to", to, "--out", out.string(), source.string()}));
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(mutagenRead(out / ("Large." + to)),
                  "picture=image/jpeg 3 " + hexOf(readFile(cover)) + "\ntitle=Large\n");
        // Our own reader finds it again, as the next conversion would.
        if (to == "wma") {
            // Only for WMA is the output read back through the CLI's own "list --json". The JSON
            // is matched as exact text, so its spacing matters.
            const CommandResult listed =
                run(cliCommand(home, {"list", "--json", (out / "Large.wma").string()}));
            EXPECT_NE(listed.out.find("\"picture\": {\"mime\": \"image/jpeg\", \"size\": " +
                                      std::to_string(fs::file_size(cover)) + "}"),
                      std::string::npos)
                << listed.out;
        }
    }
}
