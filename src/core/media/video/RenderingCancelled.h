#pragma once

#include "base/Error.h"

namespace varnel::media::video {

// A rendering was stopped on request.
class RenderingCancelled : public Error {
public:
    using Error::Error;
};

}  // namespace varnel::media::video
