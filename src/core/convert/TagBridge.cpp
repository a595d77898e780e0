#include "convert/TagBridge.h"

#include "base/Error.h"
#include "joblist/JobTexts.h"
#include "tags/id3/Id3Tag.h"
#include "tags/vorbis/OggTag.h"
#include "tags/wma/WmaTag.h"

namespace varnel {

ListTags readListTags(const std::string& path) {
    const std::string ext = lowerExtension(path);
    if (ext == ".mp3") {
        const ID3StructV2 tag = ReadId3Tag(path);
        return ListTags{tag.Title, tag.Artist, tag.Album, tag.Year, tag.Comment, tag.Genre};
    }
    if (ext == ".ogg") {
        OGGTag tag;
        ReadOggTag(path, tag);
        return ListTags{tag.Title, tag.Artist, tag.Album, tag.Date, tag.Comment, tag.Genre};
    }
    if (ext == ".wma") {
        WMATagRecord record;
        ReadWmaTag(path, record);
        return ListTags{wmaFieldText(record.Title),       wmaFieldText(record.Artist),
                        wmaFieldText(record.Album),       wmaFieldText(record.Year),
                        wmaFieldText(record.Description), wmaFieldText(record.Genre)};
    }
    return {};
}

// Every output gets a fresh record: fields the row does not hold (the track)
// stay empty rather than carrying over from whatever file was read last.
void writeOutputTags(int sourceFd, int targetFd, const std::string& shownName,
                     const AudioFileinfo& info) {
    const std::string ext = lowerExtension(shownName);
    bool written = true;
    if (ext == ".mp3") {
        ID3StructV2 tag;
        tag.Title = info.Title;
        tag.Artist = info.Artist;
        tag.Album = info.Album;
        tag.Year = info.Year;
        tag.Genre = info.Genre;
        tag.Comment = info.Comment;
        WriteId3Tag(sourceFd, targetFd, shownName, tag);
    } else if (ext == ".ogg") {
        OGGTag tag;
        tag.Title = info.Title;
        tag.Artist = info.Artist;
        tag.Album = info.Album;
        tag.Genre = info.Genre;
        tag.Date = info.Year;
        tag.Comment = info.Comment;
        written = WriteOggTag(sourceFd, targetFd, shownName, tag);
    } else if (ext == ".wma") {
        WMATagRecord record;
        setWmaField(record.Title, info.Title);
        setWmaField(record.Artist, info.Artist);
        setWmaField(record.Album, info.Album);
        setWmaField(record.Year, info.Year);
        setWmaField(record.Genre, info.Genre);
        setWmaField(record.Description, info.Comment);
        written = WriteWmaTag(sourceFd, targetFd, shownName, record);
    }
    if (!written) {
        throw FileError(shownName, "cannot write the tags into the file");
    }
}

}  // namespace varnel
