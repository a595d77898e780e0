#include "convert/LoudnessChoice.h"

#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"

namespace varnel {

LoudnessChoice readLoudnessChoice(const SettingsStore& settings) {
    LoudnessChoice choice;
    // A hand-edited value never reaches the run as it stands: a choice outside
    // its list is the default, a level beyond its scale the nearest end.
    choice.tags = static_cast<GainTags>(settings.readInRange(keys::kLoudnessTags));
    choice.peak = settings.readInRange(keys::kLoudnessPeak) == 1 ? media::PeakKind::Sample
                                                                 : media::PeakKind::True;
    if (settings.read(keys::kNormalise)) {
        choice.normaliseLufs = settings.readNearest(keys::kNormaliseTarget);
    }
    choice.normaliseAlbum = settings.read(keys::kNormaliseAlbum);
    choice.ceilingDb = settings.readNearest(keys::kLoudnessCeiling) / 10.0;
    return choice;
}

}  // namespace varnel
