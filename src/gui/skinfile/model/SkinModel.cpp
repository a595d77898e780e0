/*
 * Answers queries on a parsed skin description: lookups by name, the pictures a skin needs, hit
 * tests, and how objects and the background follow a resizable form's window size. Per axis, an
 * object's anchors choose whether it keeps its distance to the near edge, to the far edge, to both
 * (it stretches) or to neither (it moves by half the change). smallestSize uses those same rates
 * to find how far a form can shrink before an object crosses an edge, runs into a neighbour or
 * shrinks below the minimum. backgroundPieces stretches one line of the background along each
 * axis.
 */
#include "skinfile/model/SkinModel.h"

#include <algorithm>
#include <set>

namespace varnel::skinfile {

// Slots and titles take no clicks.
bool SkinObjectDesc::clickable() const {
    return kind != ObjectKind::Slot && kind != ObjectKind::Title;
}

// Falls back from the accessible name to the tooltip, then to the object's name.
std::string SkinObjectDesc::effectiveAccessibleName() const {
    if (!accessibleName.empty()) {
        return accessibleName;
    }
    return tooltip.empty() ? name : tooltip;
}

// Linear search; when names repeat, the first match wins.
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

// Names come in order of first appearance, and empty references are skipped: per form, its
// background, its mask, then each object's state pictures followed by its own picture.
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
    // Searches from the last object back, so one listed later, and drawn on top, wins; slots are
    // never hit, and only as many entries as the shorter list holds are tested.
    for (int i = count - 1; i >= 0; --i) {
        if (form.objects[i].kind != ObjectKind::Slot && rects[i].contains(x, y)) {
            return i;
        }
    }
    return -1;
}

namespace {

// Where an object lies along one axis.
struct Span {
    int start = 0;
    int length = 0;
    int end() const { return start + length; }
};

// Along one axis: `near` and `far` say whether the object keeps its distance
// to the window's left (top) and right (bottom) edge; `delta` is how much
// larger the window is than the form.
Span placeSpan(Span s, bool near, bool far, int delta) {
    if (near && far) {
        // Anchored on both sides it stretches, but never below 1: a length of 100 with delta -120
        // gives 1.
        return {s.start, std::max(s.length + delta, 1)};
    }
    if (far) {
        return {s.start + delta, s.length};
    }
    if (!near) {
        // Anchored on neither side it moves by half, rounding toward zero: delta -5 moves it by
        // -2.
        return {s.start + delta / 2, s.length};
    }
    return s;
}

// How fast an edge follows the window's size, in halves: 0 stays, 1 moves
// by half the change, 2 moves with the window's edge.
int startRate(bool near, bool far) {
    return near ? 0 : (far ? 2 : 1);
}
int endRate(bool near, bool far) {
    return far ? 2 : (near ? 0 : 1);
}

// One object as seen along the axis being measured.
struct AxisView {
    Span span;
    Span across;  // the same object along the other axis
    bool near = true;
    bool far = false;
};

// How far the form shrinks along one axis before its layout breaks.
int shrinkRoom(const std::vector<AxisView>& objects, int side, int stretchLine, int skinMinimum) {
    // The form never shrinks by more than its stretch line's offset, nor below the skin's own
    // minimum when one is set.
    long long room = stretchLine;
    if (skinMinimum > 0) {
        room = std::min<long long>(room, side - skinMinimum);
    }
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const AxisView& a = objects[i];
        if (a.near && a.far) {
            // A stretched object keeps at least minStretchedSide, or its own length if that is
            // smaller: a length of 50 with a minimum of 20 allows 30.
            room = std::min<long long>(
                room, a.span.length - std::min(a.span.length, SkinLimits::minStretchedSide));
        }
        // An object that moves back must not pass the window's near edge.
        const int toStart = startRate(a.near, a.far);
        if (toStart > 0) {
            // The start moves back at toStart halves per pixel of shrink, so it reaches zero after
            // 2 * start / toStart: a centred object starting at 10 allows 20.
            room = std::min<long long>(room, 2LL * a.span.start / toStart);
        }
        // The window's far edge comes nearer at full rate.
        const int toEdge = 2 - endRate(a.near, a.far);
        if (toEdge > 0) {
            // On a side of 100, a near-anchored object ending at 90 allows 10, and a centred one
            // allows 20.
            room = std::min<long long>(room, 2LL * (side - a.span.end()) / toEdge);
        }
        for (std::size_t j = 0; j < objects.size(); ++j) {
            const AxisView& b = objects[j];
            // Only objects that overlap on the other axis can run into each other.
            const bool acrossOverlap =
                a.across.start < b.across.end() && b.across.start < a.across.end();
            if (i == j || !acrossOverlap || a.span.end() > b.span.start) {
                continue;
            }
            // b lies after a: the gap closes as b's start moves back faster
            // than a's end.
            const int rate = startRate(b.near, b.far) - endRate(a.near, a.far);
            if (rate > 0) {
                room = std::min<long long>(room, 2LL * (b.span.start - a.span.end()) / rate);
            }
        }
    }
    // Clamping to side - 1 keeps the smallest size at least 1.
    return static_cast<int>(std::clamp<long long>(room, 0, side - 1));
}

}  // namespace

Rect placeObject(const SkinFormDesc& form, const SkinObjectDesc& object, int width, int height) {
    const Anchors& a = object.anchors;
    const Span x =
        placeSpan({object.rect.x, object.rect.width}, a.left, a.right, width - form.width);
    const Span y =
        placeSpan({object.rect.y, object.rect.height}, a.top, a.bottom, height - form.height);
    return {x.start, y.start, x.length, y.length};
}

Size smallestSize(const SkinFormDesc& form) {
    if (!form.resizable()) {
        return {form.width, form.height};
    }
    std::vector<AxisView> horizontal;
    std::vector<AxisView> vertical;
    for (const SkinObjectDesc& o : form.objects) {
        const Span x{o.rect.x, o.rect.width};
        const Span y{o.rect.y, o.rect.height};
        horizontal.push_back({x, y, o.anchors.left, o.anchors.right});
        vertical.push_back({y, x, o.anchors.top, o.anchors.bottom});
    }
    return {form.width - shrinkRoom(horizontal, form.width, form.stretchX, form.minWidth),
            form.height - shrinkRoom(vertical, form.height, form.stretchY, form.minHeight)};
}

std::vector<BackgroundPiece> backgroundPieces(const SkinFormDesc& form, int width, int height) {
    if (!form.resizable() || (width == form.width && height == form.height)) {
        // Unchanged or fixed-size: a single piece copies the whole background in place.
        return {{{0, 0, form.width, form.height}, {0, 0, form.width, form.height}}};
    }
    // Along one axis: the part before the line in place (cut where the moved
    // part starts), the line stretched over the gap, the rest moved.
    struct Segment {
        int from, to, length, drawn;
    };
    const auto segments = [](int side, int line, int size) {
        const int delta = size - side;
        std::vector<Segment> out;
        const int before = std::max(std::min(line, line + delta), 0);
        if (before > 0) {
            out.push_back({0, 0, before, before});
        }
        if (delta > 0) {
            out.push_back({line, line, 1, delta});
        }
        const int cut = std::max(0, -(line + delta));  // rows the window no longer has room for
        if (side - line - cut > 0) {
            out.push_back({line + cut, line + delta + cut, side - line - cut, side - line - cut});
        }
        return out;
    };
    std::vector<BackgroundPiece> pieces;
    // Each horizontal segment is paired with each vertical one, so there are at most nine pieces.
    for (const Segment& x : segments(form.width, form.stretchX, width)) {
        for (const Segment& y : segments(form.height, form.stretchY, height)) {
            pieces.push_back(
                {{x.from, y.from, x.length, y.length}, {x.to, y.to, x.drawn, y.drawn}});
        }
    }
    return pieces;
}

unsigned resizeEdgesAt(int x, int y, int width, int height) {
    // Returns a set of Edge bits; a point outside the window or away from every band gives 0.
    if (x < 0 || y < 0 || x >= width || y >= height) {
        return 0;
    }
    const auto near = [](int p, int band) { return p < band; };
    const auto far = [](int p, int side, int band) { return p >= side - band; };
    const bool inBand = near(x, kResizeBand) || near(y, kResizeBand) ||
                        far(x, width, kResizeBand) || far(y, height, kResizeBand);
    if (!inBand) {
        return 0;
    }
    const auto edgesWithin = [&](int depth) {
        unsigned edges = 0;
        edges |= near(x, depth) ? unsigned(EdgeLeft) : 0u;
        edges |= far(x, width, depth) ? unsigned(EdgeRight) : 0u;
        edges |= near(y, depth) ? unsigned(EdgeTop) : 0u;
        edges |= far(y, height, depth) ? unsigned(EdgeBottom) : 0u;
        return edges;
    };
    // Near a corner both its edges; along an edge, away from the corners, one.
    const unsigned corner = edgesWithin(kResizeCorner);
    if ((corner & (EdgeLeft | EdgeRight)) && (corner & (EdgeTop | EdgeBottom))) {
        return corner;
    }
    return edgesWithin(kResizeBand);
}

// Falls back from Pressed to Hover to Normal, and from Disabled or Hover straight to Normal.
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
    // Reached only for a value outside the enumeration.
    return "?";
}

}  // namespace varnel::skinfile
