#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "base/AtomicFile.h"
#include "base/SampleBlock.h"
#include "media/LoudnessMeter.h"

namespace varnel {

class IAudioFile2LameEnc;

// The audio file component: one instance reads a source, another writes an
// output. All failures are raised as varnel::Error with the file named.
class IAudioFile2 {
public:
    virtual ~IAudioFile2() = default;

    // Opens a source for reading. The program always passes 0 and 1.
    virtual void Open(const std::string& fileName, int mode = 0, int flags = 1) = 0;
    // Closes the source. An output still open is abandoned: it was not
    // completed, so it never gets a name. A closed instance can open or create again.
    virtual void Close() = 0;
    // Completes the output and hands over the unnamed file; the caller adds
    // its tags and publishes it. Nothing else ever names an output, so a row
    // that fails halfway cannot leave a partial file behind for a later Close,
    // Create or destruction to publish. Closes a source as Close does; null
    // when no output was open.
    virtual std::unique_ptr<AtomicFile> CloseUnpublished() = 0;
    // Creates the output in the format configured before, abandoning one still
    // open. Its name is given by the caller of CloseUnpublished, never replacing
    // an existing file.
    virtual void Create(const std::string& fileName, int flags = 0) = 0;
    // Appends a block in the input format given by SetInputFormat.
    virtual void Write(SampleBlock& data) = 0;
    // The next block of at most count frames; an empty block at the end of the source.
    virtual SampleBlock Read(int count) = 0;

    virtual void SetInputFormat(int sampleRate, int channels) = 0;
    // The width of the source's integer samples (0: none, a lossy or float
    // source), for a lossless output to keep; given before Create.
    virtual void SetInputBits(int bitsPerSample) = 0;
    virtual void SetWavFormat(int sampleRate, int channels, int bitsPerSample) = 0;
    // Takes over the encoder's settings as they are now.
    virtual void SetMp3Encoder(const IAudioFile2LameEnc& encoder) = 0;
    // Rates in kbit/s or 0 when not used; quality 0..1000 or -1 when not used.
    virtual void SetOggFormat(int sampleRate, int channels, int bitrate, int minBitrate,
                              int maxBitrate, std::int16_t quality) = 0;
    virtual void SetWmaProfile(int index) = 0;  // counted from 1
    // FLAC at the source's rate, channels and sample width; level 0..8.
    virtual void SetFlacFormat(int compressionLevel) = 0;
    // Ogg Opus at 48 kHz; kbit/s 6..510, mode 0 VBR, 1 constrained VBR, 2 CBR.
    virtual void SetOpusFormat(int bitrate, int mode) = 0;
    // AAC-LC in M4A at a constant kbit/s, 32..320.
    virtual void SetAacFormat(int bitrate) = 0;

    // Exact number of sample frames that Read delivers for the open source.
    virtual std::int64_t Length() = 0;
    virtual bool IsOpen() = 0;
    // Playing time in milliseconds; 0 means the file is not usable.
    virtual std::int64_t Duration() = 0;
    virtual int Channels() = 0;
    virtual int SampleRate() = 0;
    // The width of the open source's integer samples; 0 when it has none.
    virtual int BitsPerSample() = 0;
    virtual void Active(bool active) = 0;

    // A writer measures the loudness of what it encodes into the outputs it
    // creates from now on, after any change of rate or channels, so that the
    // values are the output's own; nullopt stops measuring.
    // A fixed history keeps the meter small for those taken and kept.
    virtual void SetLoudnessMeasure(std::optional<media::PeakKind> peak,
                                    media::BlockHistory history = media::BlockHistory::Exact) {}
    // The rate and channels the configured output encodes from input in the
    // format given by SetInputFormat, for an output of this name (named in
    // errors); {0, 0} when the writer cannot tell.
    virtual std::pair<int, int> EncodedFormat(const std::string& /*fileName*/) { return {0, 0}; }
    // The meter of the output created last, taken out of the writer (which
    // then has none); nullopt when it was not measured.
    virtual std::optional<media::LoudnessMeter> TakeOutputMeter() { return std::nullopt; }
};

}  // namespace varnel
