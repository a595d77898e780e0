#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "media/PeakMeter.h"

namespace varnel::media {

struct Loudness {
    // Integrated loudness in LUFS; nullopt when the audio is too quiet or too
    // short to have one (silence, under 400 ms).
    std::optional<double> integrated;
    double peak = 0.0;   // linear, 1.0 is full scale; the largest of all channels
    double range = 0.0;  // loudness range in LU; 0 when it cannot be measured
};

// How a meter keeps the loudness of the blocks it has seen: each block's
// exactly (memory grows with the length), or counted in steps of 0.1 LU, so
// that its size stays fixed (for meters kept until a run's end, for albums).
enum class BlockHistory { Exact, Fixed };

// Measures the loudness of one stream of interleaved float samples as EBU R128
// defines it (ITU-R BS.1770 weighting and gating). The measuring runs on a
// thread of the meter's own while the caller goes on: add() only copies, and
// result() and together() wait for it to catch up.
class LoudnessMeter {
public:
    // `source` names what is measured in error messages. channelMask places
    // the channels (see AudioDecoder::channelMask): LFE does not count, back
    // and side channels count 1.41 times. Without one, up to six channels are
    // taken in the 5.1 order and the rest do not count.
    LoudnessMeter(const std::filesystem::path& source, int channels, int sampleRate, PeakKind peak,
                  std::uint64_t channelMask = 0, BlockHistory history = BlockHistory::Exact);
    ~LoudnessMeter();
    LoudnessMeter(LoudnessMeter&&) noexcept;
    LoudnessMeter& operator=(LoudnessMeter&&) noexcept;

    // Raises, naming the source, what went wrong while measuring earlier frames.
    void add(const float* interleaved, std::int64_t frames);
    // Before the first add() of a meter that measures a later part of a
    // stream: the frames just before that part (PeakMeter::kLeadFrames are
    // enough), so that its first peaks are those of the whole. Counts none of
    // them.
    void precede(const float* interleaved, std::int64_t frames);
    // Raises what went wrong while measuring; never gives the values of a
    // measurement that did not take every frame.
    Loudness result() const;
    // The stream has ended: the values stay, and the buffers sized for the
    // stream's rate and channels go, so that a finished meter with a fixed
    // history is small. Nothing can be added afterwards.
    void finish();

    // One stream measured in consecutive parts, in order, as if by one meter,
    // but for the gating blocks that straddle a join (a few tenths of a second
    // each). Later frames go to the last part.
    static LoudnessMeter joined(std::vector<LoudnessMeter> parts);

    // The values of several streams measured as one (an album): the gating
    // applies across all of them, so it is not the mean of their values.
    static Loudness together(const std::vector<const LoudnessMeter*>& meters);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Decodes a whole file with the conversion's decoders and measures it.
// `progress`, when set, is told the share done (0 to 1) now and then, on the
// calling thread. With `parts` above 1 a long file is cut into up to that many
// stretches measured at once, each by a decoder of its own that skips what
// comes before its stretch; see LoudnessMeter::joined.
LoudnessMeter measureFile(const std::filesystem::path& file, PeakKind peak,
                          const std::function<void(double)>& progress = {}, int parts = 1);

// ReplayGain 2.0 reference level, and the EBU R128 level Opus gains refer to.
inline constexpr double kReplayGainReferenceLufs = -18.0;
inline constexpr double kR128ReferenceLufs = -23.0;

// The gain that brings a loudness to a reference, in dB.
double gainToReference(double integratedLufs, double referenceLufs);
// "-7.02 dB": a REPLAYGAIN_*_GAIN value.
std::string replayGainText(double gainDb);
// "0.988123": a REPLAYGAIN_*_PEAK value.
std::string replayPeakText(double linearPeak);
// An R128_*_GAIN value: the gain to -23 LUFS in Q7.8 (1/256 dB steps), clamped
// to the signed 16-bit range the format has.
int r128GainQ78(double integratedLufs);
// A linear peak in dB of full scale (dBTP for a true peak); -inf for silence.
double peakDb(double linearPeak);

}  // namespace varnel::media
