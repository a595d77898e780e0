/*
 * Writes RealMedia audio through a RealMediaWriter that fills an AtomicFile's temporary path; the
 * file is published to the target only by Close. The codec, audio format and the two flags are
 * stored by their setters and used only when Create builds the writer. Calls go Create, then any
 * number of Write calls, then Close, or CloseUnpublished when the caller publishes the file
 * itself. A Write or Close that fails drops the output and records why in closeError_, so that the
 * next Close raises that error instead of returning as if the file were written.
 */
#include "media/video/TVideoFile.h"

#include "base/AtomicFile.h"
#include "base/Error.h"
#include "media/video/RealMediaCodecs.h"
#include "media/video/RealMediaWriter.h"

namespace fs = std::filesystem;

namespace varnel {

using media::video::realMediaCodecs;

TVideoFile::TVideoFile() = default;

// An output that was never closed is incomplete: its temporary file goes away.
TVideoFile::~TVideoFile() = default;

void TVideoFile::checkCodecIndex(int index) const {
    const int count = static_cast<int>(realMediaCodecs().size());
    // Codecs are numbered from 1, so with three codecs only 1, 2 and 3 pass; 0 and 4 raise
    // SettingsError.
    if (index < 1 || index > count) {
        throw SettingsError("There is no RealMedia codec number " + std::to_string(index) +
                            "; the codecs are numbered 1 to " + std::to_string(count));
    }
}

void TVideoFile::Create(const std::string& fileName, int container) {
    const fs::path target = fileName;
    if (container != kRealMedia) {
        throw SettingsError(
            describe("Cannot create", target,
                     "unknown container " + std::to_string(container) + " (4 is RealMedia)"));
    }
    // This is checked before the old output is discarded, so a refused Create leaves the previous
    // output untouched.
    checkCodecIndex(codec_);
    // An output left open by a run that ended in an error is incomplete.
    discardOutput();
    // A new output forgets why an earlier output was lost.
    closeError_.reset();
    output_ = std::make_unique<AtomicFile>(target, AtomicFile::Mode::CreateNew);
    try {
        writer_ = std::make_unique<media::video::RealMediaWriter>(
            output_->tempPath(), target, realMediaCodecs()[codec_ - 1], sampleRate_, channels_,
            media::video::RealMediaWriter::Options{completeHeader_, wholeFramesOnly_});
    } catch (...) {
        // A writer that cannot be built leaves no half-open output behind, so a later Write
        // reports that no file is open.
        discardOutput();
        throw;
    }
}

void TVideoFile::discardOutput() {
    // The writer is released before the AtomicFile, because it writes into the temporary file that
    // output_ owns.
    writer_.reset();
    output_.reset();
}

void TVideoFile::Close() {
    // When there is no output and no recorded error, CloseUnpublished returns null, so a second
    // Close does nothing.
    if (std::unique_ptr<AtomicFile> output = CloseUnpublished()) {
        try {
            output->commit();
        } catch (const std::exception& e) {
            // The output has already moved out of output_ and is destroyed when this exception
            // leaves the block, so the cause is kept for the next Close to raise.
            closeError_ = e.what();
            throw;
        }
    }
}

std::unique_ptr<AtomicFile> TVideoFile::CloseUnpublished() {
    if (!output_) {
        if (closeError_) {
            // A retry must not report the lost output as written.
            const std::string message = *closeError_;
            // The error is cleared before it is thrown, so the Close after that returns quietly.
            closeError_.reset();
            throw MediaError(message);
        }
        return nullptr;
    }
    try {
        // Every frame is written before the file is handed over. A failure here loses the output
        // and is recorded like one from Write.
        writer_->finish();
        writer_.reset();
    } catch (const std::exception& e) {
        closeError_ = e.what();
        discardOutput();
        throw;
    }
    // The caller now owns a finished but unpublished file and has to commit it or let it go.
    return std::move(output_);
}

void TVideoFile::Write(SampleBlock& data) {
    if (!output_) {
        throw MediaError("Cannot write RealMedia audio: no output file is open");
    }
    // An empty block is ignored, but only after the check that an output is open.
    if (data.empty()) {
        return;
    }
    // A block with the wrong channel count raises without discarding anything, so the output stays
    // open for further writes.
    if (data.channels != channels_) {
        throw MediaError(describe("Cannot write", output_->target(),
                                  "a block of " + std::to_string(data.channels) +
                                      " channels does not match the audio format of " +
                                      std::to_string(channels_)));
    }
    try {
        writer_->write(data.samples.data(), data.frames());
    } catch (const std::exception& e) {
        closeError_ = e.what();
        discardOutput();
        throw;
    }
}

void TVideoFile::SetAudioFormat(int sampleRate, int channels) {
    // The accepted range is 1 to 8 channels and any positive rate. The values take effect only at
    // the next Create.
    if (sampleRate <= 0 || channels <= 0 || channels > 8) {
        throw SettingsError(
            "Unsupported audio format for RealMedia output: " + std::to_string(sampleRate) +
            " Hz, " + std::to_string(channels) + " channels");
    }
    sampleRate_ = sampleRate;
    channels_ = channels;
}

void TVideoFile::RmFlag1(bool completeHeader) {
    completeHeader_ = completeHeader;
}

void TVideoFile::RmFlag2(bool wholeFramesOnly) {
    wholeFramesOnly_ = wholeFramesOnly;
}

void TVideoFile::Codec(int index) {
    checkCodecIndex(index);
    codec_ = index;
}

int TVideoFile::CodecCount() {
    return static_cast<int>(realMediaCodecs().size());
}

// Reports the chosen codec's own rate and channels, not the values given to SetAudioFormat.
std::pair<int, int> TVideoFile::EncodedFormat() {
    checkCodecIndex(codec_);
    const media::video::RealMediaCodec& codec = realMediaCodecs()[codec_ - 1];
    return {codec.sampleRate, codec.channels};
}

std::string TVideoFile::CodecName(int index) {
    checkCodecIndex(index);
    return realMediaCodecs()[index - 1].name;
}

}  // namespace varnel
