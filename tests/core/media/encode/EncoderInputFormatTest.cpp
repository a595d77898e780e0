// What encoderInputFormat tells before an output exists is what the encoder
// then takes: the loudness measured ahead of encoding depends on it.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "media/AudioEncoder.h"

using namespace varnel;
using namespace varnel::test;
using Kind = LameSetting::Kind;

TEST(EncoderInputFormat, TellsWhatTheEncoderTakes) {
    TempDir dir;
    const media::OutputFormat formats[] = {
        media::WavFormat{22050, 1, 16},
        media::Mp3Format{},
        media::Mp3Format{{{Kind::ChannelCount, 1}, {Kind::SampleRate, 32000}}},
        media::OggFormat{48000, 1, 96, 0, 0, -1},
        media::WmaFormat{10},
        media::FlacFormat{},
        media::OpusFormat{},
        media::AacFormat{},
    };
    // Each of the eight formats meets each of the three inputs, 24 encoders in all.
    const std::pair<int, int> inputs[] = {{44100, 2}, {96000, 6}, {22050, 1}};
    int number = 0;
    for (const media::OutputFormat& format : formats) {
        for (const auto& [rate, channels] : inputs) {
            SCOPED_TRACE("format " + std::to_string(format.index()) + " from " +
                         std::to_string(rate) + " Hz, " + std::to_string(channels));
            // `number` gives every encoder its own file, out1 to out24.
            const auto file = dir / ("out" + std::to_string(++number));
            const std::unique_ptr<media::AudioEncoder> encoder =
                media::makeAudioEncoder(format, rate, channels, file, file);
            // The prediction, made from format and input alone, must equal the rate and channels
            // the built encoder reports it takes.
            EXPECT_EQ(media::encoderInputFormat(format, rate, channels, file),
                      std::pair(encoder->sampleRate(), encoder->channels()));
        }
    }
}
