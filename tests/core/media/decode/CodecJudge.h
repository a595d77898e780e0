#pragma once

#include <cstdint>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/codec_id.h>
}

namespace varnel::test {

// Decodes raw codec data of one mono stream with an FFmpeg decoder, fed in
// packets of packetBytes: an independent reading of the bytes that the
// decoders under test read themselves.
std::vector<std::int16_t> decodeWithCodec(AVCodecID codec, int sampleRate,
                                          const std::string& extradata, const std::string& data,
                                          std::size_t packetBytes);

}  // namespace varnel::test
