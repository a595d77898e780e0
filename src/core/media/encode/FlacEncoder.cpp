/*
 * Checks the FLAC settings and builds the FFmpeg output setup, then hands it to LibavEncoder at
 * the source's rate and channels. The sample width follows bitsFor: 16-bit output uses 16-bit
 * samples, and 24-bit output is carried in 32-bit samples with 24 raw bits.
 */
#include "media/encode/FlacEncoder.h"

#include <string>

#include "base/Error.h"

namespace varnel::media {
namespace {

// FLAC's frame header holds rates up to this.
constexpr int kMaxFlacRate = 655350;

LibavAudioOutput::Setup flacSetup(const FlacFormat& format, int rate, int channels, int bits,
                                  const std::filesystem::path& target) {
    if (format.compressionLevel < 0 || format.compressionLevel > 8) {
        throw SettingsError(describe("Cannot create", target,
                                     "FLAC compression level " +
                                         std::to_string(format.compressionLevel) +
                                         " is not one of 0 to 8"));
    }
    // The source's rate is kept as it is, so it must fit FLAC's limit.
    if (rate <= 0 || rate > kMaxFlacRate) {
        throw SettingsError(
            describe("Cannot create", target, std::to_string(rate) + " Hz is not a FLAC rate"));
    }
    // Copied into a local so the configure lambda holds the level by value rather than a reference
    // into format.
    const int level = format.compressionLevel;
    return LibavAudioOutput::Setup{
        .muxer = "flac",
        .encoder = "flac",
        .sampleFormat = bits == 16 ? AV_SAMPLE_FMT_S16 : AV_SAMPLE_FMT_S32,
        .sampleRate = rate,
        .channels = channels,
        .bitsPerRawSample = bits,
        .bitRate = 0,
        .configure = [level](AVCodecContext& encoder) { encoder.compression_level = level; },
    };
}

}  // namespace

// 8 or 16 bits give 16; 0 (a float source), 20, 24 or 32 give 24.
int FlacEncoder::bitsFor(int inputBits) {
    return inputBits > 0 && inputBits <= 16 ? 16 : 24;
}

FlacEncoder::FlacEncoder(const FlacFormat& format, int inputRate, int inputChannels, int inputBits,
                         const std::filesystem::path& file, const std::filesystem::path& target)
    : LibavEncoder(flacSetup(format, inputRate, inputChannels, bitsFor(inputBits), target), file,
                   target) {}

}  // namespace varnel::media
