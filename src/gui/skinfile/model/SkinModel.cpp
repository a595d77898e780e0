#include "skinfile/model/SkinModel.h"

#include <algorithm>
#include <set>

namespace varnel::skinfile {

bool SkinObjectDesc::clickable() const {
    return kind != ObjectKind::Slot && kind != ObjectKind::Title;
}

std::string SkinObjectDesc::effectiveAccessibleName() const {
    if (!accessibleName.empty()) {
        return accessibleName;
    }
    return tooltip.empty() ? name : tooltip;
}

const SkinObjectDesc* SkinFormDesc::find(std::string_view objectName) const {
    for (const SkinObjectDesc& o : objects) {
        if (o.name == objectName) {
            return &o;
        }
    }
    return nullptr;
}

const SkinFormDesc* SkinDesc::find(std::string_view formName) const {
    for (const SkinFormDesc& f : forms) {
        if (f.name == formName) {
            return &f;
        }
    }
    return nullptr;
}

std::vector<ImageRef> SkinDesc::images() const {
    std::vector<ImageRef> out;
    std::set<std::string> seen;
    const auto add = [&](const ImageRef& ref) {
        if (!ref.empty() && seen.insert(ref.name).second) {
            out.push_back(ref);
        }
    };
    for (const SkinFormDesc& f : forms) {
        add(f.background);
        add(f.mask);
        for (const SkinObjectDesc& o : f.objects) {
            for (const ImageRef& ref : o.images) {
                add(ref);
            }
            add(o.image);
        }
    }
    return out;
}

int objectAt(const SkinFormDesc& form, const std::vector<Rect>& rects, int x, int y) {
    const int count = static_cast<int>(std::min(form.objects.size(), rects.size()));
    for (int i = count - 1; i >= 0; --i) {
        if (form.objects[i].kind != ObjectKind::Slot && rects[i].contains(x, y)) {
            return i;
        }
    }
    return -1;
}

const ImageRef& imageFor(const SkinObjectDesc& object, ButtonState state) {
    const auto& img = object.images;
    const auto at = [&](ButtonState s) -> const ImageRef& { return img[static_cast<int>(s)]; };
    switch (state) {
        case ButtonState::Pressed:
            if (!at(ButtonState::Pressed).empty()) {
                return at(ButtonState::Pressed);
            }
            [[fallthrough]];
        case ButtonState::Hover:
            if (!at(ButtonState::Hover).empty()) {
                return at(ButtonState::Hover);
            }
            break;
        case ButtonState::Disabled:
            if (!at(ButtonState::Disabled).empty()) {
                return at(ButtonState::Disabled);
            }
            break;
        case ButtonState::Normal:
            break;
    }
    return at(ButtonState::Normal);
}

std::string doubleResolutionName(const std::string& name) {
    return name.substr(0, name.size() - 4) + "@2x.png";
}

const char* kindName(ObjectKind kind) {
    switch (kind) {
        case ObjectKind::Button:
            return "button";
        case ObjectKind::Label:
            return "label";
        case ObjectKind::Progress:
            return "progress";
        case ObjectKind::Value:
            return "value";
        case ObjectKind::Title:
            return "title";
        case ObjectKind::Minimize:
            return "minimize";
        case ObjectKind::Close:
            return "close";
        case ObjectKind::Slot:
            return "slot";
    }
    return "?";
}

}  // namespace varnel::skinfile
