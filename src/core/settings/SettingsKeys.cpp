#include "settings/SettingsKeys.h"

#include <algorithm>
#include <thread>

#include "base/Paths.h"

namespace varnel {

std::string defaultOutputFolder() {
    return musicFolder().string();
}

int processorCount() {
    return std::max(1u, std::thread::hardware_concurrency());
}

std::string_view keySection(const AnyKey& key) {
    return std::visit([](const auto* k) { return k->section; }, key);
}

std::string_view keyName(const AnyKey& key) {
    return std::visit([](const auto* k) { return k->name; }, key);
}

}  // namespace varnel
