#pragma once

#include <vorbis/vorbisenc.h>

#include <cstdint>
#include <filesystem>

#include "media/AudioEncoder.h"
#include "media/encode/OutputFile.h"

namespace varnel::media {

// Ogg Vorbis through libvorbisenc: a constant (managed, min = max = nominal)
// or managed variable bit rate, or a quality of 0..1000.
class OggEncoder : public AudioEncoder {
public:
    OggEncoder(const OggFormat& format, const std::filesystem::path& file,
               const std::filesystem::path& target);
    ~OggEncoder() override;
    OggEncoder(const OggEncoder&) = delete;
    OggEncoder& operator=(const OggEncoder&) = delete;

    int sampleRate() const override { return format_.sampleRate; }
    int channels() const override { return format_.channels; }
    void write(const float* interleaved, std::int64_t frames) override;
    void finish() override;

private:
    // Each libvorbis/libogg state owns memory once initialised; these release
    // in reverse order whatever was set up, also when the constructor fails.
    struct State {
        vorbis_info info{};
        vorbis_comment comment{};
        vorbis_dsp_state dsp{};
        vorbis_block block{};
        ogg_stream_state stream{};
        bool infoReady = false;
        bool dspReady = false;
        bool streamReady = false;
        ~State();
    };

    void setUp();
    void writeHeaders();
    // Moves whatever analysis is ready into packets and pages; flush forces
    // out the last, partly filled page.
    void drain(bool flush);
    void writePages(bool flush);

    OggFormat format_;
    OutputFile file_;
    State state_;
};

}  // namespace varnel::media
