// Feeds arbitrary bytes to the headerless decoders of our own (DSP, VOX, RAW):
// opening, measuring and reading to the end must never crash, hang or read
// more frames than length() promised.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "ScratchFile.h"
#include "base/Error.h"
#include "media/AudioDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const char* const extensions[] = {".dsp", ".vox", ".raw"};
    // The first byte picks the format, so one corpus covers all three.
    const char* extension = size > 0 ? extensions[data[0] % 3] : ".dsp";
    const std::filesystem::path file =
        writeScratchFile(std::string("fuzz") + extension, data, size);
    try {
        auto decoder = varnel::media::openAudioDecoder(file);
        const std::int64_t length = decoder->length();
        const int channels = decoder->channels();
        if (channels <= 0 || channels > 8 || length < 0) {
            std::abort();
        }
        std::vector<float> buffer(static_cast<std::size_t>(4096) * channels);
        std::int64_t total = 0;
        for (std::int64_t n; (n = decoder->read(buffer.data(), 4096)) > 0;) {
            total += n;
        }
        if (total != length) {
            std::abort();
        }
    } catch (const varnel::Error&) {
    }
    std::filesystem::remove(file);
    return 0;
}
