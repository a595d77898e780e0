#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "tags/TagInfo.h"
#include "tags/TagPicture.h"

namespace varnel {

// The tags of the containers our own readers do not read (FLAC, Opus and Ogg
// FLAC, MP4/M4A, AIFF, WavPack, APE, Musepack, and MP3 files with only an
// ID3v1 tag), read by TagLib. Values of a field that the file holds more than
// once are joined with "; ". The file is never changed.
class OtherFormatTags {
public:
    // Nothing when TagLib does not know the file or cannot read it. With
    // PictureRead::Start the picture of a FLAC file is only described (see
    // TagPicture), and its bytes are not read.
    static std::optional<TagFields> read(const std::filesystem::path& path,
                                         PictureRead pictures = PictureRead::Whole);

    // The tags of a FLAC file read by walking its metadata blocks, so that its
    // pictures are described without reading their bytes. Nothing when the
    // source is no FLAC file or has no comment block: TagLib then reads it.
    // Works on any source, for the fuzzer.
    static std::optional<TagFields> readFlacDescribingPictures(TagSource& file);

    // Whether write() tags outputs of this extension (".flac", ".opus", ".m4a").
    static bool writes(std::string_view lowerExtension);
    // Copies the untagged output read from sourceFd into the empty file
    // targetFd and gives it these tags, by the extension of shownName (the
    // output's final name): Vorbis comments and a picture block in FLAC,
    // OpusTags with the picture as METADATA_BLOCK_PICTURE in Ogg Opus, iTunes
    // atoms in MP4. Fields that are empty are not written. sourceFd may be
    // targetFd: that file is then tagged where it is. Raises FileError
    // naming shownName.
    static void write(int sourceFd, int targetFd, const std::string& shownName,
                      const TagFields& tags);
};

}  // namespace varnel
