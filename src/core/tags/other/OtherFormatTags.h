#pragma once

#include <filesystem>
#include <optional>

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
};

}  // namespace varnel
