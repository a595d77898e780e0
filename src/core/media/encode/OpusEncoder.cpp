/*
 * Builds the LibavAudioOutput setup for Ogg Opus: libopus at the fixed 48 kHz on float samples,
 * with the bit rate checked against 6 to 510 kbit/s. The VBR mode and music tuning are set as
 * private encoder options before the encoder opens.
 */
#include "media/encode/OpusEncoder.h"

#include <string>

extern "C" {
#include <libavutil/opt.h>
}

#include "base/Error.h"

namespace varnel::media {
namespace {

LibavAudioOutput::Setup opusSetup(const OpusFormat& format, int channels,
                                  const std::filesystem::path& target) {
    if (format.bitrate < 6 || format.bitrate > 510) {
        throw SettingsError(describe("Cannot create", target,
                                     "an Opus bit rate of " + std::to_string(format.bitrate) +
                                         " kbit/s is not one of 6 to 510"));
    }
    // Any mode other than Cbr or ConstrainedVbr maps to plain VBR, "on".
    const char* vbr = format.mode == OpusMode::Cbr              ? "off"
                      : format.mode == OpusMode::ConstrainedVbr ? "constrained"
                                                                : "on";
    return LibavAudioOutput::Setup{
        .muxer = "ogg",
        .encoder = "libopus",
        .sampleFormat = AV_SAMPLE_FMT_FLT,
        .sampleRate = OpusEncoder::kRate,
        .channels = channels,
        .bitsPerRawSample = 0,
        .bitRate = format.bitrate * 1000LL,
        .configure =
            [vbr](AVCodecContext& encoder) {
                // The lambda holds vbr by value, a pointer to a string literal, so it stays valid
                // after opusSetup returns.
                av_opt_set(encoder.priv_data, "vbr", vbr, 0);
                av_opt_set(encoder.priv_data, "application", "audio", 0);
            },
    };
}

}  // namespace

OpusEncoder::OpusEncoder(const OpusFormat& format, int inputChannels,
                         const std::filesystem::path& file, const std::filesystem::path& target)
    : LibavEncoder(opusSetup(format, inputChannels, target), file, target) {}

}  // namespace varnel::media
