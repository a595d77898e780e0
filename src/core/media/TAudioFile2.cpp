/*
 * Reads through one decoder opened by Open(). Read() and the format queries reach it through
 * source(), which throws when no decoder is open. Writing needs a format from one of the
 * Set...Format calls. Create() then makes an AtomicFile and an encoder that writes to its
 * temporary path. Write() converts each block with a FormatConverter, made on the first block,
 * from the input format to the encoder's. encode() feeds both the optional loudness meter and the
 * encoder. CloseUnpublished() flushes everything and hands the unnamed file to its caller.
 * Close(), Active(false), and failures in Create(), Write() or CloseUnpublished() discard it.
 */
#include "media/TAudioFile2.h"

#include <filesystem>
#include <utility>

#include "base/AtomicFile.h"
#include "base/Error.h"
#include "media/AudioDecoder.h"
#include "media/FormatConverter.h"

namespace fs = std::filesystem;

namespace varnel {

TAudioFile2::TAudioFile2() = default;

// An output that was never completed is abandoned: its unnamed file goes away.
TAudioFile2::~TAudioFile2() = default;

// mode and flags are ignored. Any open source or output is closed first, so an unfinished output
// is discarded; if opening the decoder throws, decoder_ stays empty.
void TAudioFile2::Open(const std::string& fileName, int /*mode*/, int /*flags*/) {
    if (IsOpen()) {
        Close();
    }
    decoder_ = media::openAudioDecoder(fileName);
    sourcePath_ = fileName;
}

void TAudioFile2::Close() {
    decoder_.reset();
    sourcePath_.clear();
    // Only CloseUnpublished completes an output, and only its caller names it:
    // whatever is still open here belongs to a row that did not finish.
    discardOutput();
}

// Returns nullptr when nothing was created. The converter's remaining samples are encoded before
// the encoder finishes, so the end of the sound is kept. On any failure the output is discarded
// and the exception rethrown, so a half-written file is never returned.
std::unique_ptr<AtomicFile> TAudioFile2::CloseUnpublished() {
    decoder_.reset();
    sourcePath_.clear();
    if (!output_) {
        return nullptr;
    }
    try {
        if (converter_) {
            encode(converter_->flush());
        }
        encoder_->finish();
        encoder_.reset();
    } catch (...) {
        discardOutput();
        throw;
    }
    converter_.reset();
    // meter_ is left in place for TakeOutputMeter().
    return std::move(output_);
}

void TAudioFile2::discardOutput() {
    converter_.reset();
    encoder_.reset();
    output_.reset();
}

void TAudioFile2::Create(const std::string& fileName, int /*flags*/) {
    // Checked before Close(), so a missing format leaves an open output untouched.
    if (std::holds_alternative<std::monostate>(format_)) {
        throw MediaError(fs::path(fileName), "no output format was chosen");
    }
    // An output still open is unfinished and never gets a name.
    Close();
    const fs::path target = fileName;
    // Cleared first, so a failed Create() leaves no meter from the previous output.
    meter_.reset();
    output_ = std::make_unique<AtomicFile>(target, AtomicFile::Mode::CreateNew);
    try {
        encoder_ = media::makeAudioEncoder(format_, inputRate_, inputChannels_, output_->tempPath(),
                                           target, inputBits_);
        // The meter uses the encoder's channels and rate because it measures samples after
        // conversion.
        if (measure_) {
            meter_.emplace(target, encoder_->channels(), encoder_->sampleRate(), *measure_, 0,
                           history_);
        }
    } catch (...) {
        discardOutput();
        throw;
    }
}

void TAudioFile2::feed(const float* samples, std::int64_t frames) {
    // Made with the input format current at the first block; SetInputFormat() drops it on a
    // change, so the next block makes a new one.
    if (!converter_) {
        converter_ = std::make_unique<media::FormatConverter>(
            inputRate_, inputChannels_, encoder_->sampleRate(), encoder_->channels());
    }
    encode(converter_->convert(samples, frames));
}

void TAudioFile2::encode(const std::vector<float>& converted) {
    // Empty conversion results are skipped. The meter sees exactly the frames the encoder gets, in
    // the encoder's format.
    if (!converted.empty()) {
        const std::int64_t frames =
            static_cast<std::int64_t>(converted.size()) / encoder_->channels();
        if (meter_) {
            meter_->add(converted.data(), frames);
        }
        encoder_->write(converted.data(), frames);
    }
}

// A second call returns nullopt until the next Create() with a measure set.
std::optional<media::LoudnessMeter> TAudioFile2::TakeOutputMeter() {
    return std::exchange(meter_, std::nullopt);
}

std::pair<int, int> TAudioFile2::EncodedFormat(const std::string& fileName) {
    if (std::holds_alternative<std::monostate>(format_)) {
        // No format chosen gives {0, 0}; otherwise the pair comes from encoderInputFormat for the
        // current input format.
        return {0, 0};
    }
    return media::encoderInputFormat(format_, inputRate_, inputChannels_, fileName);
}

void TAudioFile2::Write(SampleBlock& data) {
    if (!output_) {
        throw MediaError("Cannot write audio: no output file is open");
    }
    if (data.empty()) {
        return;
    }
    // This check comes before the try, so a block with the wrong channel count throws without
    // discarding the output; only a failure in conversion or encoding discards it.
    if (data.channels != inputChannels_) {
        throw MediaError(output_->target(), "a block of " + std::to_string(data.channels) +
                                                " channels does not match the input format of " +
                                                std::to_string(inputChannels_));
    }
    try {
        feed(data.samples.data(), data.frames());
    } catch (...) {
        discardOutput();
        throw;
    }
}

SampleBlock TAudioFile2::Read(int count) {
    media::AudioDecoder& decoder = source();
    SampleBlock block;
    block.channels = decoder.channels();
    // A count of zero or less returns an empty block that still carries the channel count.
    if (count <= 0) {
        return block;
    }
    block.samples.resize(static_cast<std::size_t>(count) * block.channels);
    const std::int64_t frames = decoder.read(block.samples.data(), count);
    // Shrinks to what the decoder delivered. Example: count 1024 in stereo reserves 2048 samples,
    // and a read of 300 frames near the end leaves 600.
    block.samples.resize(static_cast<std::size_t>(frames) * block.channels);
    return block;
}

void TAudioFile2::SetInputFormat(int sampleRate, int channels) {
    // A refused format leaves the previous one, and any converter, in place.
    if (sampleRate <= 0 || channels <= 0) {
        throw MediaError("Unsupported input format: " + std::to_string(sampleRate) + " Hz, " +
                         std::to_string(channels) + " channels");
    }
    if (converter_ &&
        (converter_->inRate() != sampleRate || converter_->inChannels() != channels)) {
        // Blocks already taken in the old format go out before the format changes.
        encode(converter_->flush());
        converter_.reset();
    }
    inputRate_ = sampleRate;
    inputChannels_ = channels;
}

void TAudioFile2::SetInputBits(int bitsPerSample) {
    inputBits_ = bitsPerSample;
}

void TAudioFile2::SetWavFormat(int sampleRate, int channels, int bitsPerSample) {
    format_ = media::WavFormat{sampleRate, channels, bitsPerSample};
}

void TAudioFile2::SetMp3Encoder(const IAudioFile2LameEnc& encoder) {
    // settings() returns its list by value, so later changes to the encoder object do not reach
    // format_.
    format_ = media::Mp3Format{encoder.settings()};
}

void TAudioFile2::SetOggFormat(int sampleRate, int channels, int bitrate, int minBitrate,
                               int maxBitrate, std::int16_t quality) {
    format_ = media::OggFormat{sampleRate, channels, bitrate, minBitrate, maxBitrate, quality};
}

void TAudioFile2::SetWmaProfile(int index) {
    format_ = media::WmaFormat{index};
}

void TAudioFile2::SetFlacFormat(int compressionLevel) {
    format_ = media::FlacFormat{compressionLevel};
}

void TAudioFile2::SetOpusFormat(int bitrate, int mode) {
    // Only modes 0 to 2 are accepted, and a bad mode throws before format_ changes.
    if (mode < 0 || mode > 2) {
        throw SettingsError("Unknown Opus bit rate mode " + std::to_string(mode));
    }
    format_ = media::OpusFormat{bitrate, static_cast<media::OpusMode>(mode)};
}

void TAudioFile2::SetAacFormat(int bitrate) {
    format_ = media::AacFormat{bitrate};
}

media::AudioDecoder& TAudioFile2::source() {
    if (!decoder_) {
        throw MediaError("Cannot read audio: no source file is open");
    }
    return *decoder_;
}

std::int64_t TAudioFile2::Length() {
    return source().length();
}

bool TAudioFile2::IsOpen() {
    return decoder_ != nullptr || output_ != nullptr;
}

std::int64_t TAudioFile2::Duration() {
    return source().durationMs();
}

int TAudioFile2::Channels() {
    return source().channels();
}

int TAudioFile2::SampleRate() {
    return source().sampleRate();
}

int TAudioFile2::BitsPerSample() {
    return source().bitsPerSample();
}

void TAudioFile2::Active(bool active) {
    // Active(true) does nothing.
    if (!active) {
        // Switching off drops whatever is open; an unfinished output is removed.
        decoder_.reset();
        sourcePath_.clear();
        discardOutput();
    }
}

}  // namespace varnel
