#include <map>
#include <string>

#include "base/Extension.h"
#include "media/AudioDecoder.h"
#include "media/decode/DspDecoder.h"
#include "media/decode/FfmpegDecoder.h"
#include "media/decode/RawPcmDecoder.h"
#include "media/decode/VoxDecoder.h"

namespace varnel::media {

namespace {

template <typename Decoder>
std::unique_ptr<AudioDecoder> make(const std::filesystem::path& file) {
    return std::make_unique<Decoder>(file);
}

}  // namespace

// The headerless formats and DSP are known by their extension alone; FFmpeg
// recognises everything else by its content.
std::unique_ptr<AudioDecoder> openAudioDecoder(const std::filesystem::path& file) {
    using Factory = std::unique_ptr<AudioDecoder> (*)(const std::filesystem::path&);
    static const std::map<std::string, Factory> byExtension = {
        {".vox", &make<VoxDecoder>},
        {".raw", &make<RawPcmDecoder>},
        {".dsp", &make<DspDecoder>},
    };
    const auto found = byExtension.find(lowerExtension(file));
    return found != byExtension.end() ? found->second(file) : make<FfmpegDecoder>(file);
}

}  // namespace varnel::media
