/*
 * Opens a ".dsp" file by reading and checking its header in the constructor, then serves decode()
 * from one decoded 14-sample frame at a time. It keeps that frame and a count of its samples
 * already handed out, so a request can end mid-frame and the next one continues from there. Each
 * 16-bit sample is delivered as a mono float divided by 32768.
 */
#include "media/decode/DspDecoder.h"

#include <algorithm>

#include "base/Error.h"

namespace varnel::media {

DspDecoder::DspDecoder(const std::filesystem::path& file) : FixedLengthDecoder(file) {
    std::array<std::uint8_t, dsp::kHeaderBytes> bytes{};
    const std::int64_t size = source().size();
    // A shorter file leaves bytes all zero, and headerProblem then reports the size.
    if (size >= dsp::kHeaderBytes) {
        source().readExactly(bytes.data(), bytes.size());
    }
    header_ = dsp::parseHeader(bytes);
    const std::string problem = dsp::headerProblem(header_, size);
    if (!problem.empty()) {
        throw MediaError(describe("Cannot open", file, problem));
    }
    // Prediction starts from the history the header stores.
    history1_ = header_.history1;
    history2_ = header_.history2;
    setFormat(static_cast<int>(header_.sampleRate), 1, header_.sampleCount);
}

void DspDecoder::decode(float* interleaved, std::int64_t frames) {
    while (frames > 0) {
        // frameUsed_ starts at kFrameSamples, so the first call reads a frame before using it.
        if (frameUsed_ == dsp::kFrameSamples) {
            std::array<std::uint8_t, dsp::kFrameBytes> bytes;
            source().readExactly(bytes.data(), bytes.size());
            if (!dsp::decodeFrame(bytes.data(), header_.coefficients, history1_, history2_,
                                  frame_)) {
                throw MediaError(describe("Cannot decode", source().path(),
                                          "damaged frame at sample " + std::to_string(decoded_)));
            }
            frameUsed_ = 0;
        }
        const int take =
            static_cast<int>(std::min<std::int64_t>(frames, dsp::kFrameSamples - frameUsed_));
        for (int i = 0; i < take; ++i) {
            *interleaved++ = frame_[static_cast<std::size_t>(frameUsed_ + i)] / 32768.0f;
        }
        frameUsed_ += take;
        decoded_ += take;
        frames -= take;
    }
}

}  // namespace varnel::media
