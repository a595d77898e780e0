/*
 * Supplies the defaults that are computed rather than constant, and reads the section and name
 * from whichever key type an AnyKey points to.
 */
#include "settings/SettingsKeys.h"

#include <algorithm>
#include <thread>

#include "base/Paths.h"

namespace varnel {

std::string defaultOutputFolder() {
    return musicFolder().string();
}

std::string keys::defaultNamePattern() {
    return "{title}";
}

int processorCount() {
    // hardware_concurrency gives 0 when the count is unknown; the clamp turns that into 1 and caps
    // large machines at kMaxJobs.
    return static_cast<int>(
        std::clamp(std::thread::hardware_concurrency(), 1u, static_cast<unsigned>(keys::kMaxJobs)));
}

std::string_view keySection(const AnyKey& key) {
    return std::visit([](const auto* k) { return k->section; }, key);
}

std::string_view keyName(const AnyKey& key) {
    return std::visit([](const auto* k) { return k->name; }, key);
}

}  // namespace varnel
