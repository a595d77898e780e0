// The first pass of normalisation: each row's loudness, or its album's, is
// measured before it is encoded, so that one gain brings it to the target.

#include <map>
#include <utility>

#include "convert/AlbumKey.h"
#include "convert/BatchConverter.h"
#include "convert/Normalising.h"
#include "joblist/JobTexts.h"
#include "media/IAudioFile2.h"
#include "media/video/IVideoFile.h"

namespace varnel {

LoudnessChoice BatchConverter::loudnessChoice() const {
    if (loudness_) {
        return *loudness_;
    }
    return services_.loudness ? services_.loudness() : LoudnessChoice{};
}

std::int64_t BatchConverter::blockSizeFor(int format) {
    if (format == kFormatRm) {
        return 2304;
    }
    IAudioFile2& reader = *services_.reader;
    return format == kFormatOgg ? std::int64_t{reader.Channels()} * reader.SampleRate() : 44100;
}

std::optional<double> BatchConverter::decidedGain(int row) const {
    if (lane_) {
        return lane_->gainDb;
    }
    const auto found = albumGains_.find(row);
    return found != albumGains_.end() ? std::optional(found->second) : std::nullopt;
}

std::string BatchConverter::renderedSound(int row) const {
    if (lane_) {
        return lane_->renderedSound;
    }
    const auto found = renderedSounds_.find(row);
    return found != renderedSounds_.end() ? found->second : std::string();
}

std::optional<media::LoudnessMeter> BatchConverter::measureSource(const std::string& source,
                                                                  std::int64_t blockSize,
                                                                  std::pair<int, int> encoded,
                                                                  media::PeakKind peak) {
    IAudioFile2& reader = *services_.reader;
    const int rate = reader.SampleRate();
    const int channels = reader.Channels();
    EncodedLoudness meter(source, rate, channels, encoded.first > 0 ? encoded.first : rate,
                          encoded.second > 0 ? encoded.second : channels, peak);
    const float gain = std::exchange(gain_, 1.0f);
    // The very blocks the conversion makes, fades and all: a fade-out starts
    // where the rest first fits it, which depends on the block size.
    PumpBlocks(blockSize, [&meter](SampleBlock& block) { meter.add(block); });
    gain_ = gain;
    if (cutShort_) {
        return std::nullopt;
    }
    return meter.finish();
}

bool BatchConverter::prepareGain(int row, const std::string& source, std::int64_t blockSize,
                                 const std::function<std::pair<int, int>()>& encodedFormat,
                                 const LoudnessChoice& choice) {
    gain_ = 1.0f;
    if (!choice.normaliseLufs) {
        return true;
    }
    std::optional<double> gainDb = decidedGain(row);
    if (!gainDb) {
        IAudioFile2& reader = *services_.reader;
        // The pass takes the first half of what is left of the row's progress.
        const int middle = extractionShare_ + (10000 - extractionShare_) / 2;
        progressEnd_ = middle;
        setRowStatus(row, kStatusMeasuring);
        const std::optional<media::LoudnessMeter> meter =
            measureSource(source, blockSize, encodedFormat(), choice.peak);
        reader.Close();
        if (!meter) {
            progress(0);
            return false;
        }
        gainDb = normalisingGainDb(meter->result(), *choice.normaliseLufs, choice.ceilingDb);
        reader.Open(source, 0, 1);
        fadeOutFrames_ = fadeFrames(fades_.fadeOutSeconds);
        extractionShare_ = middle;
        progressEnd_ = 10000;
        setRowStatus(row, kStatusConverting);
    }
    gain_ = linearGain(*gainDb);
    return true;
}

std::optional<media::LoudnessMeter> BatchConverter::measureAhead(int row,
                                                                 const LoudnessChoice& choice) {
    IAudioFile2& reader = *services_.reader;
    extractionShare_ = 0;
    progressEnd_ = 10000;
    setRowStatus(row, kStatusMeasuring);
    std::string source = rowPath(row);
    if (!isAudioExtension(lowerExtension(source))) {
        // Rendered once: the row's conversion takes this file too.
        source = ExtractSoundTrack(source, row);
        if (!converting_) {
            return std::nullopt;
        }
        renderedSounds_[row] = source;
    }
    if (reader.IsOpen()) {
        reader.Close();
    }
    reader.Open(source, 0, 1);
    fadeOutFrames_ = fadeFrames(fades_.fadeOutSeconds);
    std::pair<int, int> encoded{0, 0};
    if (outputFormat_ == kFormatRm) {
        IVideoFile& video = *services_.videoFile;
        video.Codec(rmCodecNumber());
        encoded = video.EncodedFormat();
    } else {
        IAudioFile2& writer = *services_.writer;
        services_.applyEncoderSettings(outputFormat_);
        writer.SetInputFormat(reader.SampleRate(), reader.Channels());
        writer.SetInputBits(reader.BitsPerSample());
        encoded = writer.EncodedFormat(rowPath(row));
    }
    std::optional<media::LoudnessMeter> meter =
        measureSource(source, blockSizeFor(outputFormat_), encoded, choice.peak);
    reader.Close();
    return meter;
}

void BatchConverter::measureAlbums() {
    albumGains_.clear();
    renderedSounds_.clear();
    LoudnessChoice choice;
    try {
        choice = loudnessChoice();
    } catch (const Error&) {
        // Settings that cannot be read now: each row reads them again and
        // fails with the cause if they still cannot.
        return;
    }
    if (!choice.normaliseLufs || !choice.normaliseAlbum) {
        return;
    }
    std::map<std::string, std::vector<int>> albums;
    for (const int row : runRows_) {
        if (std::string key = albumKey(rowInfo(row)); !key.empty()) {
            albums[std::move(key)].push_back(row);
        }
    }
    for (const auto& [key, rows] : albums) {
        // A row alone gets its own gain, which is its album's, when it is converted.
        if (rows.size() < 2) {
            continue;
        }
        std::vector<media::LoudnessMeter> meters;
        std::vector<int> measured;
        for (const int row : rows) {
            pump();
            if (!converting_) {
                break;
            }
            try {
                if (std::optional<media::LoudnessMeter> meter = measureAhead(row, choice)) {
                    meters.push_back(std::move(*meter));
                    measured.push_back(row);
                }
            } catch (const Error&) {
                // Its conversion meets the error again and reports it with the row;
                // the album is measured without it.
                closeComponents();
            }
            setRowStatus(row, kStatusUnconvert);
        }
        progress(0);
        if (!converting_) {
            return;
        }
        std::vector<const media::LoudnessMeter*> together;
        for (const media::LoudnessMeter& meter : meters) {
            together.push_back(&meter);
        }
        const double gainDb = normalisingGainDb(media::LoudnessMeter::together(together),
                                                *choice.normaliseLufs, choice.ceilingDb);
        for (const int row : measured) {
            albumGains_[row] = gainDb;
        }
    }
}

}  // namespace varnel
