#pragma once

#include <cstdint>
#include <vector>

namespace varnel::media {

// Which peak a measurement reports: the true (inter-sample) peak found by
// oversampling, or the largest sample, which is cheaper.
enum class PeakKind { True, Sample };

// The largest absolute value of a stream of interleaved float samples, or of
// the stream oversampled (4 times under 96 kHz, twice under 192 kHz, not at all
// above) to find the peaks between samples that a converter will output.
//
// The interpolation filter is the usual Hann-windowed sinc of 49 taps, split
// into one short filter per phase and run over whole blocks of one channel,
// which the compiler turns into vector code; this is several times quicker
// than interpolating frame by frame.
class PeakMeter {
public:
    PeakMeter(int channels, int sampleRate, PeakKind kind);

    // Counts these frames.
    void add(const float* interleaved, std::int64_t frames);
    // Takes these frames as what came before the next added ones, without
    // counting them: a stream measured in parts gives each later part the end
    // of the one before, so that its first peaks are those of the whole.
    void precede(const float* interleaved, std::int64_t frames);
    // How many frames before a part precede() needs at most.
    static constexpr std::int64_t kLeadFrames = 48;

    // The peak of all channels so far; 1.0 is full scale.
    double peak() const { return peak_; }

    // The stream has ended: the peak stays, the buffers go. Nothing can be
    // added afterwards.
    void release();

private:
    void push(const float* interleaved, std::int64_t frames, bool count);
    void interpolate(int channel, int frames);

    int channels_ = 0;
    int factor_ = 1;  // 1: the samples themselves
    int taps_ = 0;    // of each phase
    // phases_[(phase - 1) * taps_ + t] weighs the sample t frames back; phase
    // 0 is the sample itself, delayed by delay_ frames.
    std::vector<float> phases_;
    int delay_ = 0;
    // Per channel, the last taps_ - 1 samples before the block, then the block.
    std::vector<std::vector<float>> lines_;
    std::vector<float> sums_;
    std::vector<float> peaks_;  // running peak of each position of a tile
    double peak_ = 0.0;
};

}  // namespace varnel::media
