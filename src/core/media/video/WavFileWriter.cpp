/*
 * Checks a PCM format and writes a WAV file through an AtomicFile. The constructor writes a header
 * with a zero data size. Each write encodes float frames into the format's sample bytes and
 * appends them, counting the bytes in dataBytes_. commit pads the data to an even length, writes
 * the real header over the first one, and publishes the file.
 */
#include "media/video/WavFileWriter.h"

#include <unistd.h>

#include <cerrno>

#include "base/AtomicFile.h"
#include "base/Error.h"
#include "media/WavPcm.h"

namespace fs = std::filesystem;

namespace varnel::media::video {

std::string PcmFormat::problem() const {
    if (channels < 1 || channels > 8) {
        return std::to_string(channels) + " channels (1 to 8 can be written)";
    }
    // Rates from 1000 to 384000 Hz are accepted.
    if (sampleRate < 1000 || sampleRate > 384000) {
        return "a sample rate of " + std::to_string(sampleRate) + " Hz (1000 to 384000 Hz)";
    }
    if (bytesPerSample < 1 || bytesPerSample > 4) {
        return std::to_string(bytesPerSample) + " bytes per sample (1 to 4)";
    }
    return {};
}

WavFileWriter::WavFileWriter(const fs::path& target, const PcmFormat& format)
    : format_(format), file_(std::make_unique<AtomicFile>(target, AtomicFile::Mode::Replace)) {
    // The sizes are filled in at commit.
    const std::string placeholder = header(0);
    file_->write(placeholder.data(), placeholder.size());
}

WavFileWriter::~WavFileWriter() = default;

std::string WavFileWriter::header(std::uint32_t dataBytes) const {
    return wavHeader(format_.channels, format_.sampleRate, format_.bytesPerSample, dataBytes);
}

void WavFileWriter::write(const float* interleaved, std::int64_t frames) {
    // For example, 1000 stereo frames at 2 bytes per sample make 2000 samples and 4000 bytes.
    const std::size_t samples = static_cast<std::size_t>(frames) * format_.channels;
    const std::uint64_t bytes = samples * format_.bytesPerSample;
    // The limit is checked before anything is written, so a block that would pass it leaves the
    // file and dataBytes_ as they were.
    if (dataBytes_ + bytes > kMaxWavDataBytes) {
        throw MediaError(describe("Cannot write", file_->target(),
                                  "the sound is too long for a WAV file (4 GB at most)"));
    }
    buffer_.resize(bytes);
    encodePcm(interleaved, samples, format_.bytesPerSample, buffer_.data());
    file_->write(buffer_.data(), buffer_.size());
    dataBytes_ += bytes;
}

void WavFileWriter::commit() {
    // For example, three 8-bit mono frames give 3 data bytes and one pad byte. The pad is not
    // counted in dataBytes_, so the header still says 3.
    if (dataBytes_ % 2 != 0) {
        // RIFF chunks are padded to an even length.
        const unsigned char pad = 0;
        file_->write(&pad, 1);
    }
    const std::string complete = header(static_cast<std::uint32_t>(dataBytes_));
    // pwrite writes at offset 0 without moving the file offset.
    if (::pwrite(file_->fd(), complete.data(), complete.size(), 0) !=
        static_cast<ssize_t>(complete.size())) {
        throw FileError(describe("Cannot write", file_->target(), errnoText(errno)));
    }
    // The file is published only once the header holds the final sizes.
    file_->commit();
}

}  // namespace varnel::media::video
