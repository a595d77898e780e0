#include "media/encode/WmaEncoder.h"

#include <vector>

namespace varnel::media {
namespace {

LibavAudioOutput::Setup wmaSetup(const WmaProfile& profile) {
    return LibavAudioOutput::Setup{
        .muxer = "asf",
        .encoder = "wmav2",
        .sampleFormat = AV_SAMPLE_FMT_FLTP,  // the one format wmav2 takes
        .sampleRate = profile.sampleRate,
        .channels = profile.channels,
        .bitsPerRawSample = 0,
        .bitRate = profile.bitrate * 1000LL,
        .configure = nullptr,
    };
}

}  // namespace

WmaEncoder::WmaEncoder(const WmaFormat& format, const std::filesystem::path& file,
                       const std::filesystem::path& target)
    : LibavEncoder(wmaSetup(wmaProfile(format.profile)), file, target) {
    addSilence();
}

// A WMA decoder gives back one frame less than the encoder made, since its
// first frame only primes it, but wmav2 makes no priming frame: without a
// frame of silence ahead the decoded audio would lose its first frame.
void WmaEncoder::addSilence() {
    const std::vector<float> silence(static_cast<std::size_t>(frameSize()) * channels(), 0.0f);
    write(silence.data(), frameSize());
}

}  // namespace varnel::media
