#pragma once

#include <memory>
#include <string>

#include "media/FfmpegHandles.h"

// Owners for the FFmpeg objects of the video components and the encoders:
// the decoders' ones under the names used here, and what writing adds.
namespace varnel::media::video {

using InputFormat = ffmpeg::FormatContextPtr;
using CodecContext = ffmpeg::CodecContextPtr;
using Frame = ffmpeg::FramePtr;
using Packet = ffmpeg::PacketPtr;
using Resampler = ffmpeg::ResamplerPtr;
using AudioFifo = ffmpeg::FifoPtr;
using ffmpeg::makeFrame;
using ffmpeg::makePacket;

// An output context and the file it opened.
struct OutputFormatFreer {
    void operator()(AVFormatContext* context) const;
};
using OutputFormat = std::unique_ptr<AVFormatContext, OutputFormatFreer>;

// A converter between two sample formats at one rate and channel layout; it
// keeps no samples back, so nothing needs flushing.
Resampler makeSampleFormatConverter(int sampleRate, const AVChannelLayout& layout,
                                    AVSampleFormat from, AVSampleFormat to);

}  // namespace varnel::media::video
