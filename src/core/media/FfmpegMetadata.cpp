/*
 * Reads a file's metadata tags through FFmpeg as ordered key and value pairs, taking the
 * container's dictionary first and falling back to the first audio stream's.
 */
#include "media/FfmpegMetadata.h"

#include "media/FfmpegSource.h"

namespace varnel::media {
namespace {

std::vector<std::pair<std::string, std::string>> entriesOf(const AVDictionary* dictionary) {
    std::vector<std::pair<std::string, std::string>> entries;
    const AVDictionaryEntry* entry = nullptr;
    // An empty key with AV_DICT_IGNORE_SUFFIX matches every entry, and passing the previous entry
    // walks them in stored order.
    while ((entry = av_dict_get(dictionary, "", entry, AV_DICT_IGNORE_SUFFIX)) != nullptr) {
        std::string key = entry->key;
        for (char& c : key) {
            // Only ASCII A to Z are lowered; other bytes, UTF-8 included, pass unchanged.
            c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        }
        entries.emplace_back(std::move(key), entry->value);
    }
    return entries;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> containerMetadata(
    const std::filesystem::path& file) {
    const ffmpeg::FormatContextPtr context = ffmpeg::openFormatContext(file);
    std::vector<std::pair<std::string, std::string>> entries = entriesOf(context->metadata);
    if (!entries.empty()) {
        return entries;
    }
    // Reached only when the container had no entries; a file with no audio stream gives the empty
    // list.
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVStream* stream = context->streams[i];
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
            return entriesOf(stream->metadata);
        }
    }
    return entries;
}

}  // namespace varnel::media
