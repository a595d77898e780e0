/*
 * Builds the FFmpeg output setup for AAC-LC in the ipod muxer and hands it to LibavEncoder. The
 * bit rate is checked before anything is opened. The rate written comes from rateFor, which the
 * encoder factory also calls to tell what rate the encoder must be fed.
 */
#include "media/encode/AacEncoder.h"

#include <array>
#include <string>

#include "base/Error.h"

namespace varnel::media {
namespace {

// The rates of AAC's sampling frequency table, ascending.
constexpr std::array<int, 13> kAacRates = {7350,  8000,  11025, 12000, 16000, 22050, 24000,
                                           32000, 44100, 48000, 64000, 88200, 96000};

LibavAudioOutput::Setup aacSetup(const AacFormat& format, int rate, int channels,
                                 const std::filesystem::path& target) {
    // Bit rates are in kbit/s here and turned into bit/s below.
    if (format.bitrate < 32 || format.bitrate > 320) {
        throw SettingsError(describe("Cannot create", target,
                                     "an AAC bit rate of " + std::to_string(format.bitrate) +
                                         " kbit/s is not one of 32 to 320"));
    }
    return LibavAudioOutput::Setup{
        .muxer = "ipod",
        .encoder = "aac",
        .sampleFormat = AV_SAMPLE_FMT_FLTP,
        .sampleRate = rate,
        .channels = channels,
        .bitsPerRawSample = 0,
        .bitRate = format.bitrate * 1000LL,
        .configure = [](AVCodecContext& encoder) { encoder.profile = FF_PROFILE_AAC_LOW; },
    };
}

}  // namespace

// Returns the smallest table rate not below the input: 44100 stays 44100, 22000 becomes 22050, and
// anything over 96000 is capped at 96000.
int AacEncoder::rateFor(int inputRate) {
    for (const int rate : kAacRates) {
        if (rate >= inputRate) {
            return rate;
        }
    }
    return kAacRates.back();
}

AacEncoder::AacEncoder(const AacFormat& format, int inputRate, int inputChannels,
                       const std::filesystem::path& file, const std::filesystem::path& target)
    : LibavEncoder(aacSetup(format, rateFor(inputRate), inputChannels, target), file, target) {}

}  // namespace varnel::media
