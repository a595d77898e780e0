#pragma once

#include <string>

#include "convert/BatchConverter.h"
#include "media/TAudioFile2.h"
#include "media/TAudioFile2LameEnc.h"
#include "media/TAudioTransform2.h"
#include "media/video/TVideoEdit.h"
#include "media/video/TVideoFile.h"
#include "settings/SettingsStore.h"

namespace varnel {

// The media components that convert one row at a time: the reader, the writer
// with its MP3 encoder, the fader, the RealMedia writer and the sound-track
// renderer. A session holds one set; each lane of a parallel run another.
struct ConversionComponents {
    TAudioFile2 reader;
    TAudioFile2 writer;
    TAudioFile2LameEnc lame;
    TAudioTransform2 transform;
    TVideoFile videoFile;
    TVideoEdit videoEdit;

    // The converter's services these components give, with the encoder
    // settings read from `settings` at every row and the extra MP3 options of
    // `commandLine`; both must outlive the converter. The caller adds the job
    // list and where reports go.
    BatchServices services(const SettingsStore& settings, const std::string& commandLine);
};

}  // namespace varnel
