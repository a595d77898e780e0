#pragma once

#include "media/IAudioTransform2.h"

namespace varnel {

// Fades with a straight line of gain: the first frame gets startLevel, the last
// endLevel, the frames between are spaced evenly.
class TAudioTransform2 : public IAudioTransform2 {
public:
    void Fade(SampleBlock& data, float startLevel, float endLevel) override;
};

}  // namespace varnel
