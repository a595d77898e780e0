/*
 * Turns interleaved float samples into MP3 through a LAME stream set up from the format, and
 * writes each encoded block straight to the output file. write() feeds LAME at most kChunkFrames
 * frames per call, so one fixed buffer sized by lame.h's worst case for that chunk receives every
 * result. check() turns each LAME return into either an append of that many bytes or a MediaError
 * naming the target. finish() flushes LAME, writes the info frame over the start of the file when
 * the VBR tag is on, then closes the file.
 */
#include "media/encode/Mp3Encoder.h"

#include <lame/lame.h>

#include <algorithm>
#include <string>

#include "base/Error.h"

namespace varnel::media {
namespace {

// Caps the frames per LAME call so mp3_ never has to grow during write(): bufferSizeFor(8192) =
// 8192 + 2048 + 7200 = 17440 bytes.
constexpr std::int64_t kChunkFrames = 8192;

// lame.h's worst case for one call: 1.25 times the samples plus 7200 bytes.
constexpr std::size_t bufferSizeFor(std::int64_t frames) {
    return static_cast<std::size_t>(frames + frames / 4 + 7200);
}

}  // namespace

Mp3Encoder::Mp3Encoder(const Mp3Format& format, int inputRate, int inputChannels,
                       const std::filesystem::path& file, const std::filesystem::path& target)
    : stream_(setUpLame(format.settings, inputRate, inputChannels, target)),
      file_(file, target),
      mp3_(bufferSizeFor(kChunkFrames)) {}

// A negative result is a LAME error; any other value is the count of bytes LAME put in mp3_, and
// exactly that many are appended.
void Mp3Encoder::check(int result) {
    if (result < 0) {
        throw MediaError(
            describe("Cannot encode", file_.target(),
                     "the MP3 encoder failed (LAME error " + std::to_string(result) + ")"));
    }
    file_.append(mp3_.data(), static_cast<std::size_t>(result));
}

void Mp3Encoder::write(const float* interleaved, std::int64_t frames) {
    lame_global_flags* lame = stream_.lame.get();
    const int size = static_cast<int>(mp3_.size());
    while (frames > 0) {
        const int n = static_cast<int>(std::min(frames, kChunkFrames));
        // With two channels LAME reads the interleaved buffer directly; otherwise the samples are
        // taken as one channel and the same pointer goes in as both left and right.
        if (stream_.channels == 2) {
            check(
                lame_encode_buffer_interleaved_ieee_float(lame, interleaved, n, mp3_.data(), size));
        } else {
            check(lame_encode_buffer_ieee_float(lame, interleaved, interleaved, n, mp3_.data(),
                                                size));
        }
        // The pointer advances by samples, not frames: 8192 stereo frames move it 16384 floats.
        interleaved += static_cast<std::int64_t>(n) * stream_.channels;
        frames -= n;
    }
}

void Mp3Encoder::finish() {
    lame_global_flags* lame = stream_.lame.get();
    // The flush emits what LAME still holds, given the buffer's whole capacity as its limit.
    check(lame_encode_flush(lame, mp3_.data(), static_cast<int>(mp3_.size())));
    if (lame_get_bWriteVbrTag(lame)) {
        // When the buffer is too small the call reports a size above it, so the buffer grows to
        // that size and the call repeats; writing at offset 0 then overwrites the placeholder LAME
        // left at the file's start.
        std::size_t size = lame_get_lametag_frame(lame, mp3_.data(), mp3_.size());
        if (size > mp3_.size()) {
            mp3_.resize(size);
            size = lame_get_lametag_frame(lame, mp3_.data(), mp3_.size());
        }
        if (size > 0) {
            file_.writeAt(0, mp3_.data(), size);
        }
    }
    file_.close();
}

}  // namespace varnel::media
