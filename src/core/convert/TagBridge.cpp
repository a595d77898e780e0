/*
 * Connects the program's tag fields to the tag readers and writers for each format. Reading picks
 * a reader by extension: ID3 for .mp3, Vorbis for .ogg (falling back to OtherFormatTags), and WMA
 * for .wma. Other files try OtherFormatTags, then FFmpeg container metadata, and otherwise get
 * empty fields. readListTags checks the picture and looks for cover files for the list.
 * loadCoverPicture fetches the picture bytes at write time. writeOutputTags builds a fresh record
 * for the output's format from a row's AudioFileinfo.
 */
#include "convert/TagBridge.h"

#include <array>
#include <filesystem>

#include "base/Error.h"
#include "joblist/JobTexts.h"
#include "media/FfmpegMetadata.h"
#include "tags/TagInfo.h"
#include "tags/id3/Id3Tag.h"
#include "tags/other/OtherFormatTags.h"
#include "tags/vorbis/OggTag.h"
#include "tags/wma/WmaTag.h"

namespace fs = std::filesystem;

namespace varnel {
namespace {

// Enough of a picture's start to know what kind of image it is.
constexpr std::size_t kMagicBytes = 16;

// The six texts every tag format here has.
TagFields withTexts(std::string title, std::string artist, std::string album, std::string year,
                    std::string comment, std::string genre) {
    TagFields tags;
    tags.title = std::move(title);
    tags.artist = std::move(artist);
    tags.album = std::move(album);
    tags.year = std::move(year);
    tags.comment = std::move(comment);
    tags.genre = std::move(genre);
    return tags;
}

void takeMore(TagFields& tags, MoreTags more) {
    // A total already split from the track field is kept. Every other extra field is replaced,
    // including with empty values.
    if (tags.trackTotal.empty()) {
        tags.trackTotal = std::move(more.TrackTotal);
    }
    tags.disc = std::move(more.Disc);
    tags.discTotal = std::move(more.DiscTotal);
    tags.albumArtist = std::move(more.AlbumArtist);
    tags.composer = std::move(more.Composer);
    tags.picture = std::move(more.Picture);
    tags.userTexts = std::move(more.UserTexts);
}

void splitTrack(TagFields& tags, const std::string& track) {
    // Both track and trackTotal are overwritten with what splitNumberAndTotal returns, even when
    // that is empty.
    auto [number, total] = splitNumberAndTotal(track);
    tags.track = std::move(number);
    tags.trackTotal = std::move(total);
}

// A picture only described is read no further than its start.
ID3StructV2 readId3Tag(const std::string& path, PictureRead pictures) {
    // Only PictureRead::Whole goes through ReadId3Tag. Other modes read through TagSource so that
    // the pictures mode is applied.
    if (pictures == PictureRead::Whole) {
        return ReadId3Tag(path);
    }
    try {
        TagSource file(path);
        return toId3Struct(readTagInfo(file, pictures));
    } catch (const std::exception&) {
        return {};  // as ReadId3Tag: the file is measured next, which reports it
    }
}

std::optional<TagFields> readId3Source(const std::string& path, PictureRead pictures) {
    ID3StructV2 tag = readId3Tag(path, pictures);
    // A tag equal to a default one counts as none. Returning nullopt lets readSourceTags go on to
    // OtherFormatTags.
    if (tag == ID3StructV2{}) {
        return std::nullopt;  // no ID3v2 tag: perhaps an ID3v1 one
    }
    TagFields tags = withTexts(tag.Title, tag.Artist, tag.Album, tag.Year, tag.Comment, tag.Genre);
    splitTrack(tags, tag.Track);
    takeMore(tags, std::move(tag.More));
    return tags;
}

std::optional<TagFields> readOggSource(const std::string& path, PictureRead pictures) {
    OGGTag tag;
    try {
        ReadOggTag(path, tag, pictures);
    } catch (const FileError&) {
        // Opus, FLAC or Speex in Ogg: TagLib's. A file no one reads stays an error.
        if (std::optional<TagFields> other = OtherFormatTags::read(path, pictures)) {
            return other;
        }
        throw;
    }
    TagFields tags = withTexts(tag.Title, tag.Artist, tag.Album, tag.Date, tag.Comment, tag.Genre);
    splitTrack(tags, tag.TrackNumber);
    takeMore(tags, std::move(tag.More));
    return tags;
}

TagFields readWmaSource(const std::string& path) {
    WMATagRecord record;
    MoreTags more;
    ReadWmaTag(path, record, more);
    TagFields tags = withTexts(wmaFieldText(record.Title), wmaFieldText(record.Artist),
                               wmaFieldText(record.Album), wmaFieldText(record.Year),
                               wmaFieldText(record.Description), wmaFieldText(record.Genre));
    // 0 means no track number, so tags.track stays empty.
    if (record.TrackNumber != 0) {
        tags.track = std::to_string(record.TrackNumber);
    }
    takeMore(tags, std::move(more));
    return tags;
}

// The fields FFmpeg's demuxer finds, for a file that no tag reader here
// reads (an AAC stream with an ID3v2 tag in front, a container TagLib does
// not know). Values of a key that comes more than once are joined with "; ".
// Nothing when FFmpeg cannot open the file or finds no field.
std::optional<TagFields> readFfmpegMetadata(const std::string& path) {
    std::vector<std::pair<std::string, std::string>> entries;
    try {
        entries = media::containerMetadata(path);
    } catch (const std::exception&) {
        return std::nullopt;  // measuring the file tells the user what is wrong with it
    }
    // Keys are tried in order, and the first with any text wins, so "date" beats "year". Within
    // one key, every matching entry is trimmed and the non-empty ones are joined; two "artist"
    // entries "A" and "B" give "A; B".
    const auto value = [&](std::initializer_list<std::string_view> keys) {
        for (const std::string_view key : keys) {
            std::string out;
            for (const auto& [name, text] : entries) {
                std::string one = name == key ? trimmedTagText(text) : std::string();
                if (!one.empty()) {
                    out += (out.empty() ? "" : "; ") + one;
                }
            }
            if (!out.empty()) {
                return out;
            }
        }
        return std::string();
    };
    TagFields tags = withTexts(value({"title"}), value({"artist"}), value({"album"}),
                               value({"date", "year"}), value({"comment"}), value({"genre"}));
    splitTrack(tags, value({"track"}));
    auto [disc, discTotal] = splitNumberAndTotal(value({"disc"}));
    tags.disc = std::move(disc);
    tags.discTotal = std::move(discTotal);
    tags.albumArtist = value({"album_artist"});
    tags.composer = value({"composer"});
    // Only the TagTexts part is compared, so a file with no text field gives nothing.
    if (static_cast<const TagTexts&>(tags) == TagTexts{}) {
        return std::nullopt;
    }
    return tags;
}

std::string firstBytes(const std::string& path, std::size_t count) {
    TagSource file(path);
    return file.readAt(0, count);
}

// A picture file beside the source, as the cover-file option takes it.
std::optional<CoverPicture> coverFileBeside(const std::string& path,
                                            std::vector<std::string>& warnings) {
    // The list order sets priority: any .jpg name beats any .png, and "cover" beats "folder" beats
    // "front".
    static constexpr std::array<std::string_view, 6> kNames = {
        "cover.jpg", "folder.jpg", "front.jpg", "cover.png", "folder.png", "front.png"};
    const fs::path folder = fs::path(path).parent_path();
    for (const std::string_view name : kNames) {
        const fs::path candidate = folder / name;
        std::error_code ec;
        // The error_code forms let a missing or unreadable candidate be skipped without throwing.
        if (!fs::is_regular_file(candidate, ec)) {
            continue;
        }
        const auto size = static_cast<std::int64_t>(fs::file_size(candidate, ec));
        if (ec) {
            continue;
        }
        try {
            const std::string start = firstBytes(candidate.string(), kMagicBytes);
            // The MIME type comes from the name's extension. pictureProblem checks it against the
            // first 16 bytes.
            const std::string mime = name.ends_with(".png") ? "image/png" : "image/jpeg";
            if (const auto problem = pictureProblem(mime, size, start)) {
                // A faulty picture is reported and the next name is tried.
                warnings.push_back(candidate.string() + ": " + *problem + "; it is left out");
                continue;
            }
            // No bytes are held. loadCoverPicture reads the file named in From when the tags are
            // written.
            return CoverPicture{.Mime = mime,
                                .Description = {},
                                .Size = size,
                                .From = candidate.string(),
                                .FileIsPicture = true,
                                .Bytes = nullptr};
        } catch (const FileError& e) {
            // A read failure becomes a warning, and the search goes on with the next name.
            warnings.push_back(e.what());
        }
    }
    return std::nullopt;
}

std::string numberAndTotal(const std::string& number, const std::string& total) {
    // For example, "3" and "12" give "3/12", "3" and "" give "3", and "" and "12" give "".
    return number.empty() || total.empty() ? number : number + "/" + total;
}

MoreTags moreTagsOf(const AudioFileinfo& info, std::optional<TagPicture> picture) {
    MoreTags more;
    // A total is kept only with its number, so a track total without a track is dropped, and the
    // same goes for discs.
    more.TrackTotal = info.Track.empty() ? std::string() : info.TrackTotal;
    more.Disc = info.Disc;
    more.DiscTotal = info.Disc.empty() ? std::string() : info.DiscTotal;
    more.AlbumArtist = info.AlbumArtist;
    more.Composer = info.Composer;
    more.Picture = std::move(picture);
    more.Several = info.Several;
    more.UserTexts = info.UserTexts;
    return more;
}

// The track as a Windows Media track number: 0 (none) unless it is a number that fits.
std::uint16_t wmaTrackNumber(const std::string& track) {
    // At most 5 digits keeps std::stoul from throwing. For example, "65535" gives 65535, while
    // "70000" and "3a" give 0.
    if (track.empty() || track.size() > 5 ||
        track.find_first_not_of("0123456789") != std::string::npos) {
        return 0;
    }
    const unsigned long value = std::stoul(track);
    return value <= 0xFFFF ? static_cast<std::uint16_t>(value) : 0;
}

// A row's fields as the tags of a container TagLib writes.
TagFields tagFieldsOf(const AudioFileinfo& info, std::optional<TagPicture> picture) {
    TagFields tags =
        withTexts(info.Title, info.Artist, info.Album, info.Year, info.Comment, info.Genre);
    tags.track = info.Track;
    tags.several = info.Several;
    takeMore(tags, moreTagsOf(info, std::move(picture)));
    return tags;
}

}  // namespace

TagFields readSourceTags(const std::string& path, PictureRead pictures) {
    // The extension is lower-cased, so ".MP3" takes the ID3 path too.
    const std::string ext = lowerExtension(path);
    std::optional<TagFields> tags;
    if (ext == ".mp3") {
        tags = readId3Source(path, pictures);
    } else if (ext == ".ogg") {
        tags = readOggSource(path, pictures);
    } else if (ext == ".wma") {
        // readWmaSource returns fields or throws, so a .wma file never reaches the fallbacks.
        tags = readWmaSource(path);
    }
    if (!tags) {
        tags = OtherFormatTags::read(path, pictures);
    }
    if (!tags) {
        tags = readFfmpegMetadata(path);
    }
    // A file that no reader handles gets empty fields instead of an error.
    return tags ? std::move(*tags) : TagFields{};
}

ListTags readListTags(const std::string& path, bool coverFiles) {
    // Start reads pictures no further than their start, which is enough for the checks below.
    TagFields tags = readSourceTags(path, PictureRead::Start);
    ListTags list;
    // Only the TagTexts part of the fields is copied into the list entry.
    static_cast<TagTexts&>(list) = tags;
    if (tags.picture) {
        const TagPicture& picture = *tags.picture;
        const std::int64_t size = picture.size();
        // A picture with a problem is reported and left out, and then no cover file is looked for.
        if (const auto problem = pictureProblem(
                picture.mime, size, std::string_view(picture.bytes).substr(0, kMagicBytes))) {
            list.warnings.push_back(path + ": " + *problem + "; it is left out");
        } else {
            // The bytes are not kept. From names the source, which loadCoverPicture reads again in
            // full.
            list.picture = CoverPicture{.Mime = picture.mime,
                                        .Description = picture.description,
                                        .Size = size,
                                        .From = path,
                                        .FileIsPicture = false,
                                        .Bytes = nullptr};
        }
    } else if (coverFiles) {
        // Cover files are looked for only when the source has no picture and the option is on.
        list.picture = coverFileBeside(path, list.warnings);
    }
    return list;
}

TagPicture loadCoverPicture(const CoverPicture& cover, const std::string& shownName) {
    // The bytes come from one of three places: bytes already held, a picture file named in From,
    // or the picture embedded in the source named in From.
    TagPicture picture{cover.Mime, cover.Description, {}};
    if (cover.Bytes) {
        picture.bytes = *cover.Bytes;
    } else if (cover.FileIsPicture) {
        TagSource file(cover.From);
        // The picture file is checked again because it may have grown since it was listed.
        if (file.size() > kMaxPictureBytes) {
            throw FileError(describe("Cannot write", shownName,
                                     "the picture " + cover.From + " grew past 16 MiB"));
        }
        picture.bytes = file.readAt(0, static_cast<std::size_t>(file.size()));
    } else {
        std::optional<TagPicture> read = readSourceTags(cover.From).picture;
        // A picture that is missing, or read only in part (cutSize), cannot be written.
        if (!read || read->cutSize) {
            throw FileError(
                describe("Cannot write", shownName, "the picture of " + cover.From + " is gone"));
        }
        picture = std::move(*read);
    }
    // The check is repeated on the loaded bytes, since the file may have changed since listing.
    if (const auto problem =
            pictureProblem(picture.mime, static_cast<std::int64_t>(picture.bytes.size()),
                           std::string_view(picture.bytes).substr(0, 16))) {
        throw FileError(describe("Cannot write", shownName, cover.From + ": " + *problem));
    }
    return picture;
}

// Every output gets a fresh record: fields the row does not hold stay empty
// rather than carrying over from whatever file was read last.
void writeOutputTags(int sourceFd, int targetFd, const std::string& shownName,
                     const AudioFileinfo& info) {
    // The writer is chosen from the output name's extension, not from the source.
    const std::string ext = lowerExtension(shownName);
    std::optional<TagPicture> picture;
    if (info.Picture) {
        picture = loadCoverPicture(*info.Picture, shownName);
    }
    // Only the Ogg and WMA writers report success. For the other branches written stays true.
    bool written = true;
    if (ext == ".mp3") {
        ID3StructV2 tag;
        tag.Title = info.Title;
        tag.Artist = info.Artist;
        tag.Album = info.Album;
        tag.Year = info.Year;
        tag.Track = numberAndTotal(info.Track, info.TrackTotal);
        tag.Genre = info.Genre;
        tag.Comment = info.Comment;
        tag.More = moreTagsOf(info, std::move(picture));
        tag.More.TrackTotal.clear();  // in TRCK with the track
        WriteId3Tag(sourceFd, targetFd, shownName, tag, true);
    } else if (ext == ".ogg") {
        OGGTag tag;
        tag.Title = info.Title;
        tag.Artist = info.Artist;
        tag.Album = info.Album;
        tag.Genre = info.Genre;
        tag.Date = info.Year;
        tag.Comment = info.Comment;
        tag.TrackNumber = info.Track;
        tag.More = moreTagsOf(info, std::move(picture));
        written = WriteOggTag(sourceFd, targetFd, shownName, tag);
    } else if (ext == ".wma") {
        WMATagRecord record;
        setWmaField(record.Title, info.Title);
        setWmaField(record.Artist, info.Artist);
        setWmaField(record.Album, info.Album);
        setWmaField(record.Year, info.Year);
        setWmaField(record.Genre, info.Genre);
        setWmaField(record.Description, info.Comment);
        record.TrackNumber = wmaTrackNumber(info.Track);
        written = WriteWmaTag(sourceFd, targetFd, shownName, record,
                              moreTagsOf(info, std::move(picture)));
    } else if (OtherFormatTags::writes(ext)) {
        OtherFormatTags::write(sourceFd, targetFd, shownName,
                               tagFieldsOf(info, std::move(picture)));
    }
    if (!written) {
        // This is reached only when the Ogg or WMA writer returned false.
        throw FileError(shownName, "cannot write the tags into the file");
    }
}

}  // namespace varnel
