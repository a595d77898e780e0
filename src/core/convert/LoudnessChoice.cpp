#include "convert/LoudnessChoice.h"

#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"

namespace varnel {

LoudnessChoice readLoudnessChoice(const SettingsStore& settings) {
    LoudnessChoice choice;
    choice.tags = static_cast<GainTags>(settings.read(keys::kLoudnessTags));
    choice.peak =
        settings.read(keys::kLoudnessPeak) == 1 ? media::PeakKind::Sample : media::PeakKind::True;
    if (settings.read(keys::kNormalise)) {
        choice.normaliseLufs = settings.read(keys::kNormaliseTarget);
    }
    choice.normaliseAlbum = settings.read(keys::kNormaliseAlbum);
    choice.ceilingDb = settings.read(keys::kLoudnessCeiling) / 10.0;
    return choice;
}

}  // namespace varnel
