#pragma once

#include "base/SampleBlock.h"

namespace varnel {

class IAudioTransform2 {
public:
    virtual ~IAudioTransform2() = default;

    // Takes the block's level from startLevel to endLevel per cent across the
    // block, in place; the block keeps its size.
    virtual void Fade(SampleBlock& data, float startLevel, float endLevel) = 0;
};

}  // namespace varnel
