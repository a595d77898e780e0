#include <algorithm>
#include <cctype>
#include <string>

#include "media/AudioDecoder.h"
#include "media/decode/FfmpegDecoder.h"

namespace varnel::media {

namespace {

std::string lowerExtension(const std::filesystem::path& file) {
    std::string extension = file.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

}  // namespace

std::unique_ptr<AudioDecoder> openAudioDecoder(const std::filesystem::path& file) {
    const std::string extension = lowerExtension(file);
    (void)extension;
    return std::make_unique<FfmpegDecoder>(file);
}

}  // namespace varnel::media
