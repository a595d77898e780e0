#include <gtest/gtest.h>

#include "ConvertFixture.h"

namespace fs = std::filesystem;
using namespace varnel;
using namespace varnel::test;

// A WAV source converted to WAV of its own format keeps every sample exactly,
// full scale at both ends included: what a decoder makes of an integer sample
// the writer turns back into the same integer.
TEST(LosslessWav, EverySampleValueSurvivesWavToWav) {
    const struct {
        int bits;
        int bitIndex;  // in the WAV settings' list of sample widths
        int rate;
        int rateIndex;
    } cases[] = {{16, 1, 44100, 7}, {8, 0, 8000, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.bits) + " bits");
        TempDir sourceDir;
        const fs::path source = sourceDir / "sweep.wav";
        const std::string samples = pcmValueSweep(c.bits);
        writePcmWav(source, c.rate, 1, c.bits, samples);
        ConvertFixture f("[wav]\nmode=2\nchannel=0\nbit=" + std::to_string(c.bitIndex) +
                         "\nfrequency=" + std::to_string(c.rateIndex) + "\n");
        f.jobs().addFiles({source.string()});
        f.convertTo(kFormatWav);
        ASSERT_EQ(f.jobs().row(0).status, "Finish");
        const std::string written = pcmDataWithPython(f.out("sweep.wav"));
        ASSERT_EQ(written.size(), samples.size());
        for (std::size_t i = 0; i < samples.size(); ++i) {
            if (written[i] != samples[i]) {
                ADD_FAILURE() << "first difference at byte " << i;
                break;
            }
        }
    }
}
