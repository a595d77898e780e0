#include "settings/SettingsKeys.h"

#include "base/Paths.h"

namespace varnel {

std::string defaultOutputFolder() {
    return musicFolder().string();
}

std::string_view keySection(const AnyKey& key) {
    return std::visit([](const auto* k) { return k->section; }, key);
}

std::string_view keyName(const AnyKey& key) {
    return std::visit([](const auto* k) { return k->name; }, key);
}

}  // namespace varnel
