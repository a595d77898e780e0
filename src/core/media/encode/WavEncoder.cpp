/*
 * Writes PCM WAV. The constructor checks bits, channels and rate, then writes a header with a data
 * size of zero; write() converts each block of floats with encodePcm and appends it; finish() pads
 * odd data to an even length and rewrites the header at offset 0 with the real size. dataSize_
 * counts the sample bytes written, without the pad.
 */
#include "media/encode/WavEncoder.h"

#include <limits>
#include <string>

#include "base/Error.h"
#include "media/WavPcm.h"

namespace varnel::media {

WavEncoder::WavEncoder(const WavFormat& format, const std::filesystem::path& file,
                       const std::filesystem::path& target)
    : format_(format), file_(file, target) {
    const int bits = format_.bitsPerSample;
    if (bits != 8 && bits != 16 && bits != 32) {
        throw SettingsError(
            describe("Cannot create", target,
                     std::to_string(bits) + " bits per sample is not a WAV format (8, 16 or 32)"));
    }
    if (format_.channels != 1 && format_.channels != 2) {
        throw SettingsError(
            describe("Cannot create", target,
                     std::to_string(format_.channels) + " channels is not a WAV format (1 or 2)"));
    }
    // The byte rate must fit the header's 32-bit field and is computed in 64 bits so the product
    // cannot overflow before the check: 48000 Hz stereo 32-bit gives 384000.
    const std::uint64_t byteRate =
        static_cast<std::uint64_t>(format_.sampleRate) * format_.channels * (bits / 8);
    if (format_.sampleRate <= 0 || byteRate > std::numeric_limits<std::uint32_t>::max()) {
        throw SettingsError(
            describe("Cannot create", target,
                     std::to_string(format_.sampleRate) + " Hz is not a WAV sample rate"));
    }
    writeHeader(0);
}

void WavEncoder::writeHeader(std::uint32_t dataSize) {
    const std::string header =
        wavHeader(format_.channels, format_.sampleRate, format_.bitsPerSample / 8, dataSize);
    // With nothing written yet the header is appended; afterwards it overwrites the start of the
    // file.
    if (file_.size() == 0) {
        file_.append(header.data(), header.size());
    } else {
        file_.writeAt(0, header.data(), header.size());
    }
}

void WavEncoder::write(const float* interleaved, std::int64_t frames) {
    if (frames <= 0) {
        return;
    }
    const int bytesPerSample = format_.bitsPerSample / 8;
    const std::uint64_t samples = static_cast<std::uint64_t>(frames) * format_.channels;
    const std::uint64_t bytes = samples * bytesPerSample;
    // The limit is checked before any byte is converted or written, so a refused block leaves the
    // file as it was.
    if (dataSize_ + bytes > kMaxWavDataBytes) {
        throw MediaError(describe("Cannot write", file_.target(),
                                  "the audio is longer than a WAV file can hold (4 GB)"));
    }
    // pcm_ is reused from call to call; resize only reallocates when a block is larger than any
    // before it.
    pcm_.resize(bytes);
    encodePcm(interleaved, samples, bytesPerSample, pcm_.data());
    file_.append(pcm_.data(), pcm_.size());
    dataSize_ += bytes;
}

void WavEncoder::finish() {
    // RIFF chunks are padded to an even length; the pad byte is not counted in the data size
    // written to the header.
    if (dataSize_ & 1) {
        const unsigned char pad = 0;
        file_.append(&pad, 1);
    }
    writeHeader(static_cast<std::uint32_t>(dataSize_));
    file_.close();
}

}  // namespace varnel::media
