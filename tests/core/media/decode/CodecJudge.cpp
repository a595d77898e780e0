/*
 * Decodes raw codec bytes with an FFmpeg decoder to give a reference reading. It finds the
 * decoder, sets a mono layout, the rate and a padded copy of the extradata on a context, and opens
 * it. The data is then cut into packets of packetBytes, and after each one is sent every frame
 * ready is drained. A final empty send flushes what the decoder still holds. The context, packet
 * and frame are held in unique_ptrs whose deleters call FFmpeg's free functions, so a thrown
 * runtime_error releases them.
 */
#include "CodecJudge.h"

#include <cstring>
#include <memory>
#include <stdexcept>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/mem.h>
}

namespace varnel::test {

namespace {

// FFmpeg's free functions take a pointer to the pointer, so each deleter passes the address of its
// local copy.
struct ContextFree {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};

// Receives until FFmpeg returns non-zero (needs more input, or end), appending each frame's mono
// samples. The unref lets the same frame be reused.
void collect(AVCodecContext* context, AVFrame* frame, std::vector<std::int16_t>& out) {
    while (avcodec_receive_frame(context, frame) == 0) {
        // Mono: packed and planar 16-bit samples lie alike in data[0].
        const auto* samples = reinterpret_cast<const std::int16_t*>(frame->data[0]);
        out.insert(out.end(), samples, samples + frame->nb_samples);
        av_frame_unref(frame);
    }
}

}  // namespace

std::vector<std::int16_t> decodeWithCodec(AVCodecID codecId, int sampleRate,
                                          const std::string& extradata, const std::string& data,
                                          std::size_t packetBytes) {
    const AVCodec* codec = avcodec_find_decoder(codecId);
    if (codec == nullptr) {
        throw std::runtime_error("no FFmpeg decoder for the judge");
    }
    std::unique_ptr<AVCodecContext, ContextFree> context(avcodec_alloc_context3(codec));
    context->sample_rate = sampleRate;
    av_channel_layout_default(&context->ch_layout, 1);
    if (!extradata.empty()) {
        // FFmpeg reads extradata with padding past its end, hence the zeroed extra bytes; the
        // context frees the buffer when it is freed.
        context->extradata =
            static_cast<std::uint8_t*>(av_mallocz(extradata.size() + AV_INPUT_BUFFER_PADDING_SIZE));
        std::memcpy(context->extradata, extradata.data(), extradata.size());
        context->extradata_size = static_cast<int>(extradata.size());
    }
    if (avcodec_open2(context.get(), codec, nullptr) < 0) {
        throw std::runtime_error("the judge's decoder does not open");
    }
    std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
    std::vector<std::int16_t> out;
    // The last packet may be shorter: 800 bytes in packets of 8 make 100 sends, and 803 bytes make
    // 101, the last with 3 bytes.
    for (std::size_t at = 0; at < data.size(); at += packetBytes) {
        const std::size_t size = std::min(packetBytes, data.size() - at);
        av_new_packet(packet.get(), static_cast<int>(size));
        std::memcpy(packet->data, data.data() + at, size);
        if (avcodec_send_packet(context.get(), packet.get()) < 0) {
            throw std::runtime_error("the judge's decoder refuses the data");
        }
        // Unreferencing after each send lets av_new_packet fill the same packet again.
        av_packet_unref(packet.get());
        collect(context.get(), frame.get(), out);
    }
    // An empty packet puts the decoder into draining, so collect() then gets the frames it had
    // held back.
    avcodec_send_packet(context.get(), nullptr);
    collect(context.get(), frame.get(), out);
    return out;
}

}  // namespace varnel::test
