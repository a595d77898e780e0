#include "media/video/WavFileWriter.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>

#include "base/AtomicFile.h"
#include "base/Error.h"

namespace fs = std::filesystem;

namespace varnel::media::video {
namespace {

constexpr std::uint32_t kHeaderBytes = 44;
// The RIFF size field counts everything after itself in 32 bits.
constexpr std::uint64_t kMaxDataBytes = 0xFFFFFFFFull - (kHeaderBytes - 8) - 1;

void putLe(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<char>(value >> (8 * i) & 0xFF));
    }
}

}  // namespace

std::string PcmFormat::problem() const {
    if (channels < 1 || channels > 8) {
        return std::to_string(channels) + " channels (1 to 8 can be written)";
    }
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
    const auto blockAlign = static_cast<std::uint32_t>(format_.channels * format_.bytesPerSample);
    std::string out = "RIFF";
    putLe(out, kHeaderBytes - 8 + dataBytes + dataBytes % 2, 4);
    out += "WAVEfmt ";
    putLe(out, 16, 4);
    putLe(out, 1, 2);  // PCM
    putLe(out, static_cast<std::uint32_t>(format_.channels), 2);
    putLe(out, static_cast<std::uint32_t>(format_.sampleRate), 4);
    putLe(out, static_cast<std::uint32_t>(format_.sampleRate) * blockAlign, 4);
    putLe(out, blockAlign, 2);
    putLe(out, static_cast<std::uint32_t>(format_.bytesPerSample * 8), 2);
    out += "data";
    putLe(out, dataBytes, 4);
    return out;
}

void WavFileWriter::write(const float* interleaved, std::int64_t frames) {
    const std::size_t samples = static_cast<std::size_t>(frames) * format_.channels;
    const std::uint64_t bytes = samples * format_.bytesPerSample;
    if (dataBytes_ + bytes > kMaxDataBytes) {
        throw MediaError(describe("Cannot write", file_->target(),
                                  "the sound is too long for a WAV file (4 GB at most)"));
    }
    buffer_.resize(bytes);
    unsigned char* out = buffer_.data();
    const int width = format_.bytesPerSample;
    // FFmpeg's scale, so that integer samples come back exactly: full scale is
    // 2^(bits-1), clipped at the top. 8-bit samples are unsigned around 128.
    const double scale = std::ldexp(1.0, 8 * width - 1);
    const auto top = static_cast<std::int64_t>(scale) - 1;
    for (std::size_t i = 0; i < samples; ++i) {
        const double v = std::isnan(interleaved[i]) ? 0.0 : interleaved[i];
        auto value =
            std::clamp<std::int64_t>(std::llround(std::clamp(v, -1.0, 1.0) * scale), -top - 1, top);
        if (width == 1) {
            value += 128;
        }
        for (int b = 0; b < width; ++b) {
            *out++ = static_cast<unsigned char>(value >> (8 * b) & 0xFF);
        }
    }
    file_->write(buffer_.data(), buffer_.size());
    dataBytes_ += bytes;
}

void WavFileWriter::commit() {
    if (dataBytes_ % 2 != 0) {
        // RIFF chunks are padded to an even length.
        const unsigned char pad = 0;
        file_->write(&pad, 1);
    }
    const std::string complete = header(static_cast<std::uint32_t>(dataBytes_));
    if (::pwrite(file_->fd(), complete.data(), complete.size(), 0) !=
        static_cast<ssize_t>(complete.size())) {
        throw FileError(describe("Cannot write", file_->target(), errnoText(errno)));
    }
    file_->commit();
}

}  // namespace varnel::media::video
