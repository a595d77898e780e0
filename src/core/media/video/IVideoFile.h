#pragma once

#include <memory>
#include <string>
#include <utility>

#include "base/AtomicFile.h"
#include "base/SampleBlock.h"

namespace varnel {

// The video file component: writes RealMedia files from blocks of PCM samples
// and lists the audio codecs it can write. Failures are raised as
// varnel::Error naming the file and the cause.
class IVideoFile {
public:
    virtual ~IVideoFile() = default;

    // Creates the output with the codec and audio format set before. The value
    // names the container; the program always passes 4, RealMedia. An existing
    // file is never replaced: the output appears under its name at Close. An
    // output still open from a run that ended in an error is dropped.
    virtual void Create(const std::string& fileName, int container = 4) = 0;
    // Completes the output and moves it into place. A Write or Close that
    // failed leaves no output, and the next Close raises that error again, so
    // that a retry does not report the lost file as written.
    virtual void Close() = 0;
    // Completes the output like Close, with the same retry rule, but does not
    // publish it: the caller gives it its name. Null when no output was open.
    virtual std::unique_ptr<AtomicFile> CloseUnpublished() = 0;
    // Encodes and appends a block in the format given by SetAudioFormat.
    virtual void Write(SampleBlock& data) = 0;
    // The format of the blocks that follow.
    virtual void SetAudioFormat(int sampleRate, int channels) = 0;
    // True: the header is completed at Close with the duration, sizes and
    // packet count; false: the file is written once from front to back as a
    // live stream, whose header states no duration.
    virtual void RmFlag1(bool completeHeader) = 0;
    // True: a trailing part shorter than one codec frame is dropped; false:
    // it is padded with silence, so that no sound is lost.
    virtual void RmFlag2(bool wholeFramesOnly) = 0;
    // The audio codec of the next output, counted from 1 in CodecName's order.
    virtual void Codec(int index) = 0;
    virtual int CodecCount() = 0;
    // The codec's name as a user reads it, counted from 1.
    virtual std::string CodecName(int index) = 0;
    // The rate and channels the chosen codec encodes, which the blocks are
    // converted to; {0, 0} when the component cannot tell.
    virtual std::pair<int, int> EncodedFormat() { return {0, 0}; }
};

}  // namespace varnel
