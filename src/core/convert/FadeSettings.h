#pragma once

namespace varnel {

// Fade-in and fade-out, held in memory while the program runs.
struct FadeSettings {
    bool fadeIn = false;
    bool fadeOut = false;
    int fadeInSeconds = 17;   // 1..20
    int fadeOutSeconds = 17;  // 1..20

    bool operator==(const FadeSettings&) const = default;
};

}  // namespace varnel
