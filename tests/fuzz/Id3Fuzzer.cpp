// Feeds arbitrary bytes to the ID3v2 reader, then checks that the writer,
// whatever the file held before, puts its tag in front of the audio and leaves
// a tag that reads back unchanged, and that reading the tag frame by frame with
// the picture only described gives the same fields. Works on bytes in memory:
// no file is written.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tags/id3/Id3Tag.h"

namespace {

varnel::ID3StructV2 readBytes(std::string_view bytes) {
    varnel::TagSource source = varnel::TagSource::inMemory(bytes, "fuzz.mp3");
    return varnel::toId3Struct(varnel::readTagInfo(source));
}

std::string writeBytes(std::string_view bytes, const varnel::ID3StructV2& tag) {
    varnel::TagSource source = varnel::TagSource::inMemory(bytes, "fuzz.mp3");
    varnel::StringSink out;
    varnel::writeId3Tag(source, out, tag);
    return out.bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const varnel::ID3StructV2 first = readBytes(input);

    varnel::ID3StructV2 described = first;
    if (described.More.Picture) {
        varnel::TagPicture& picture = *described.More.Picture;
        picture.cutSize = static_cast<std::int64_t>(picture.bytes.size());
        picture.bytes.resize(std::min(picture.bytes.size(), varnel::kPictureStartBytes));
    }
    varnel::TagSource listed = varnel::TagSource::inMemory(input, "fuzz.mp3");
    if (varnel::toId3Struct(varnel::readTagInfo(listed, varnel::PictureRead::Start)) != described) {
        std::abort();
    }

    // The old tags go, the audio after them stays byte for byte.
    const std::string once = writeBytes(input, first);
    varnel::TagSource source = varnel::TagSource::inMemory(input, "fuzz.mp3");
    const auto audioStart = static_cast<std::size_t>(varnel::leadingId3Size(source));
    if (once != varnel::renderId3Tag(first) + std::string(input.substr(audioStart))) {
        std::abort();
    }

    // Writing what was read may cut long texts once; after that it is stable.
    const varnel::ID3StructV2 second = readBytes(once);
    const std::string twice = writeBytes(once, second);
    if (readBytes(twice) != second) {
        std::abort();
    }
    return 0;
}
