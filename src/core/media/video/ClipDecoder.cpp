/*
 * Pulls the sound track of a file through an FFmpeg decoder and a resampler into interleaved
 * floats. decode() asks the decoder for a frame, sends it another packet through sendNextPacket()
 * whenever it needs input, and converts each frame to the output rate and layout, which the first
 * frame fixes. The cancel flag is checked before each attempt and given to FFmpeg as an interrupt
 * callback so blocking reads stop; a failure seen while the flag is set becomes RenderingCancelled
 * instead of a read error.
 */
#include "media/video/ClipDecoder.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

#include "base/Error.h"
#include "media/video/RenderingCancelled.h"

namespace fs = std::filesystem;

namespace varnel::media::video {

ClipDecoder::ClipDecoder(const fs::path& file, const std::atomic<bool>& cancel)
    : file_(file), cancel_(cancel), packet_(makePacket()), frame_(makeFrame()) {
    openInputFile();
    openDecoder();
}

ClipDecoder::~ClipDecoder() {
    // Frees whatever av_channel_layout_copy allocated for the two stored layouts.
    av_channel_layout_uninit(&inLayout_);
    av_channel_layout_uninit(&outLayout_);
}

// FFmpeg calls this during blocking I/O; a nonzero return aborts the operation.
int ClipDecoder::interrupt(void* cancel) {
    return static_cast<const std::atomic<bool>*>(cancel)->load() ? 1 : 0;
}

void ClipDecoder::checkCancel() const {
    if (cancel_) {
        throw RenderingCancelled("The rendering of " + file_.string() + " was cancelled");
    }
}

void ClipDecoder::fail(const std::string& cause, int err) const {
    // A failure that cancelling caused is reported as RenderingCancelled, not as a read error.
    checkCancel();
    ffmpeg::raise("Cannot read", file_, cause, err);
}

void ClipDecoder::openInputFile() {
    // The callback receives the flag's address; interrupt() only loads it, so the removed const is
    // never written through.
    const AVIOInterruptCB interrupt{&ClipDecoder::interrupt,
                                    const_cast<std::atomic<bool>*>(&cancel_)};
    try {
        input_ = ffmpeg::openInputFile(file_, &interrupt);
    } catch (const Error&) {
        checkCancel();
        throw;
    }
}

void ClipDecoder::openDecoder() {
    const AVCodec* codec = input_.codec;
    decoder_.reset(avcodec_alloc_context3(codec));
    if (!decoder_) {
        throw std::bad_alloc();
    }
    int err = avcodec_parameters_to_context(decoder_.get(), input_.stream->codecpar);
    if (err >= 0) {
        // Lets the decoder read packet timestamps in the stream's time base.
        decoder_->pkt_timebase = input_.stream->time_base;
        err = avcodec_open2(decoder_.get(), codec, nullptr);
    }
    if (err < 0) {
        fail(std::string("cannot open the ") + codec->name + " decoder", err);
    }
}

// Feeds the decoder the next packet of the sound track, or the end.
void ClipDecoder::sendNextPacket() {
    while (true) {
        int err = ffmpeg::readPacket(input_, packet_.get());
        // A null packet at end of file starts draining: receive_frame then returns the frames
        // still held and finally AVERROR_EOF.
        if (err == AVERROR_EOF) {
            avcodec_send_packet(decoder_.get(), nullptr);
            return;
        }
        if (err < 0) {
            fail("cannot read", err);
        }
        err = avcodec_send_packet(decoder_.get(), packet_.get());
        av_packet_unref(packet_.get());
        // A damaged packet costs its own sound only.
        if (err == AVERROR_INVALIDDATA) {
            continue;
        }
        if (err < 0) {
            fail("cannot decode", err);
        }
        return;
    }
}

// out is cleared first, so it is empty when false is returned. EAGAIN means the decoder needs
// input: one packet is sent and the loop asks again.
bool ClipDecoder::decode(std::vector<float>& out) {
    out.clear();
    while (true) {
        checkCancel();
        const int err = avcodec_receive_frame(decoder_.get(), frame_.get());
        if (err == 0) {
            convertFrame(out);
            av_frame_unref(frame_.get());
            return true;
        }
        if (err == AVERROR_EOF) {
            return false;
        }
        if (err != AVERROR(EAGAIN)) {
            fail("cannot decode", err);
        }
        sendNextPacket();
    }
}

void ClipDecoder::convertFrame(std::vector<float>& out) {
    AVChannelLayout layout{};
    // A frame with unspecified channel order gets the default layout for its channel count, so
    // later frames of that count compare equal to it.
    if (frame_->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
        av_channel_layout_default(&layout, frame_->ch_layout.nb_channels);
    } else {
        av_channel_layout_copy(&layout, &frame_->ch_layout);
    }
    // The first frame fixes the output rate and layout; later frames with another rate or layout
    // are converted to them.
    if (outRate_ == 0) {
        outRate_ = frame_->sample_rate;
        av_channel_layout_copy(&outLayout_, &layout);
    }
    // The converter is rebuilt only when format, rate or layout differ from those it was built
    // for, e.g. a track switching from 44100 to 48000 Hz midway.
    if (!toFloat_ || inFormat_ != frame_->format || inRate_ != frame_->sample_rate ||
        av_channel_layout_compare(&inLayout_, &layout) != 0) {
        SwrContext* raw = nullptr;
        int err = swr_alloc_set_opts2(&raw, &outLayout_, AV_SAMPLE_FMT_FLT, outRate_, &layout,
                                      static_cast<AVSampleFormat>(frame_->format),
                                      frame_->sample_rate, 0, nullptr);
        toFloat_.reset(raw);
        if (err >= 0) {
            err = swr_init(toFloat_.get());
        }
        if (err < 0) {
            // The local layout is freed here because fail() never returns.
            av_channel_layout_uninit(&layout);
            fail("cannot convert its samples", err);
        }
        inFormat_ = frame_->format;
        inRate_ = frame_->sample_rate;
        av_channel_layout_uninit(&inLayout_);
        av_channel_layout_copy(&inLayout_, &layout);
    }
    av_channel_layout_uninit(&layout);

    // swr_get_out_samples gives an upper bound for this input plus what the resampler still holds;
    // out gets room for that many frames of the output channel count.
    const int capacity = swr_get_out_samples(toFloat_.get(), frame_->nb_samples);
    out.resize(static_cast<std::size_t>(std::max(capacity, 0)) * outLayout_.nb_channels);
    auto* target = reinterpret_cast<uint8_t*>(out.data());
    const int done =
        swr_convert(toFloat_.get(), &target, capacity,
                    const_cast<const uint8_t**>(frame_->extended_data), frame_->nb_samples);
    if (done < 0) {
        fail("cannot convert its samples", done);
    }
    // Shrinks out to the frames actually converted, which with a rate change can be fewer than the
    // bound.
    out.resize(static_cast<std::size_t>(done) * outLayout_.nb_channels);
}

}  // namespace varnel::media::video
