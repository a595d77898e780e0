/*
 * Maps each alternative of the OutputFormat variant to its encoder, and separately tells the rate
 * and channel count each encoder must be fed. makeAudioEncoder and encoderInputFormat visit the
 * same variant, so a format added to one needs its branch in the other; the second lets the caller
 * convert the audio before it reaches the encoder the first builds. An unmatched alternative ends
 * in the final else: an error in the factory, the input passed through in encoderInputFormat.
 */
#include <string>
#include <type_traits>

#include "base/Error.h"
#include "media/AudioEncoder.h"
#include "media/WmaProfiles.h"
#include "media/encode/AacEncoder.h"
#include "media/encode/FlacEncoder.h"
#include "media/encode/LameSetup.h"
#include "media/encode/Mp3Encoder.h"
#include "media/encode/OggEncoder.h"
#include "media/encode/OpusEncoder.h"
#include "media/encode/WavEncoder.h"
#include "media/encode/WmaEncoder.h"

namespace varnel::media {

std::unique_ptr<AudioEncoder> makeAudioEncoder(const OutputFormat& format, int inputRate,
                                               int inputChannels, const std::filesystem::path& file,
                                               const std::filesystem::path& target, int inputBits) {
    // Checked once for every format, so no encoder is built from a zero or negative rate or
    // channel count.
    if (inputRate <= 0 || inputChannels <= 0) {
        throw SettingsError(describe("Cannot create", target,
                                     "unusable input format " + std::to_string(inputRate) +
                                         " Hz, " + std::to_string(inputChannels) + " channels"));
    }
    return std::visit(
        [&](const auto& f) -> std::unique_ptr<AudioEncoder> {
            using F = std::decay_t<decltype(f)>;
            if constexpr (std::is_same_v<F, WavFormat>) {
                return std::make_unique<WavEncoder>(f, file, target);
            } else if constexpr (std::is_same_v<F, Mp3Format>) {
                return std::make_unique<Mp3Encoder>(f, inputRate, inputChannels, file, target);
            } else if constexpr (std::is_same_v<F, OggFormat>) {
                return std::make_unique<OggEncoder>(f, file, target);
            } else if constexpr (std::is_same_v<F, WmaFormat>) {
                return std::make_unique<WmaEncoder>(f, file, target);
            } else if constexpr (std::is_same_v<F, FlacFormat>) {
                return std::make_unique<FlacEncoder>(f, inputRate, inputChannels, inputBits, file,
                                                     target);
            } else if constexpr (std::is_same_v<F, OpusFormat>) {
                return std::make_unique<OpusEncoder>(f, inputChannels, file, target);
            } else if constexpr (std::is_same_v<F, AacFormat>) {
                return std::make_unique<AacEncoder>(f, inputRate, inputChannels, file, target);
            } else {
                // Reached by any alternative that is not one of the seven formats above.
                throw SettingsError(
                    describe("Cannot create", target, "no output format was chosen"));
            }
        },
        format);
}

std::pair<int, int> encoderInputFormat(const OutputFormat& format, int inputRate, int inputChannels,
                                       const std::filesystem::path& target) {
    return std::visit(
        [&](const auto& f) -> std::pair<int, int> {
            using F = std::decay_t<decltype(f)>;
            // WAV and Ogg take their rate and channels from the format itself, not from the input.
            if constexpr (std::is_same_v<F, WavFormat> || std::is_same_v<F, OggFormat>) {
                return {f.sampleRate, f.channels};
            } else if constexpr (std::is_same_v<F, Mp3Format>) {
                // Asks the LAME setup what rate and channels it settles on for this input, which
                // need not be the input's own.
                const LameStream lame = setUpLame(f.settings, inputRate, inputChannels, target);
                return {lame.sampleRate, lame.channels};
            } else if constexpr (std::is_same_v<F, WmaFormat>) {
                const WmaProfile& profile = wmaProfile(f.profile);
                return {profile.sampleRate, profile.channels};
            } else if constexpr (std::is_same_v<F, OpusFormat>) {
                // Opus is fed at the one rate OpusEncoder::kRate whatever the source; the channels
                // pass through.
                return {OpusEncoder::kRate, inputChannels};
            } else if constexpr (std::is_same_v<F, AacFormat>) {
                // Agrees with AacEncoder, which writes rateFor(inputRate): a 22000 Hz source is
                // fed at 22050 Hz.
                return {AacEncoder::rateFor(inputRate), inputChannels};
            } else {
                // FLAC keeps its input; no format yet has none to tell.
                return {inputRate, inputChannels};
            }
        },
        format);
}

}  // namespace varnel::media
