// Feeds arbitrary bytes to the skin description parser and, when they look
// like a zip, to the skin file reader. Whatever the parser accepts must keep
// the promises the drawing code relies on.
#include <cstdlib>
#include <set>

#include "skinfile/model/SkinArchive.h"
#include "skinfile/model/SkinModel.h"

using namespace varnel::skinfile;

namespace {

// Aborting rather than throwing makes the fuzzer record the input as a crash.
void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// The rectangle must be non-empty and lie within width by height. For example, x 10 with width 5
// fits a window 15 wide but not one 14 wide.
bool inside(const Rect& r, int width, int height) {
    return r.x >= 0 && r.y >= 0 && r.width > 0 && r.height > 0 && r.x + r.width <= width &&
           r.y + r.height <= height;
}

// At the smallest size, the form's own and a larger one: every object lies in
// the window, and the background's pieces come from the picture and cover
// only the window.
void checkLayout(const SkinFormDesc& form) {
    // The smallest size must be at least 1 by 1 and no larger than the form in either direction.
    const Size smallest = smallestSize(form);
    check(smallest.width >= 1 && smallest.width <= form.width);
    check(smallest.height >= 1 && smallest.height <= form.height);
    // A form that cannot be resized has its own size as its smallest size.
    check(form.resizable() || (smallest == Size{form.width, form.height}));
    // The third size is larger than the form by 37 by 5, so that stretching is exercised.
    const Size sizes[] = {smallest, {form.width, form.height}, {form.width + 37, form.height + 5}};
    for (const Size& size : sizes) {
        for (const SkinObjectDesc& o : form.objects) {
            const Rect r = placeObject(form, o, size.width, size.height);
            check(r.width >= 1 && r.height >= 1);
            // Objects must fit inside only when the window is no larger than the form. In the
            // enlarged window, only a non-zero size is required.
            if (size.width <= form.width && size.height <= form.height) {
                check(inside(r, size.width, size.height));
            }
        }
        for (const BackgroundPiece& piece : backgroundPieces(form, size.width, size.height)) {
            // The source of each piece must lie in the form's picture, and its target must lie in
            // the window.
            check(inside(piece.from, form.width, form.height));
            check(inside(piece.to, size.width, size.height));
        }
    }
    // These x values probe the left edge, the middle, the last column and one past the right edge
    // on the bottom row. The answer must not exceed 15.
    for (const int x : {0, smallest.width / 2, smallest.width - 1, smallest.width}) {
        check(resizeEdgesAt(x, smallest.height - 1, smallest.width, smallest.height) <= 15u);
    }
}

void checkAccepted(const SkinDesc& desc) {
    // checkAccepted restates the limits the parser must enforce, so any parse that lets one
    // through aborts.
    check(!desc.forms.empty() && static_cast<int>(desc.forms.size()) <= SkinLimits::maxForms);
    std::set<std::string> formNames;
    for (const SkinFormDesc& form : desc.forms) {
        // insert().second is false when the name is already in the set, which catches a repeated
        // form name.
        check(formNames.insert(form.name).second);
        check(form.width > 0 && form.height > 0 && form.width <= SkinLimits::maxFormSide &&
              form.height <= SkinLimits::maxFormSide);
        check(static_cast<int>(form.objects.size()) <= SkinLimits::maxObjectsPerForm);
        std::set<std::string> names;
        std::vector<Rect> rects;
        for (const SkinObjectDesc& o : form.objects) {
            check(names.insert(o.name).second);
            check(o.rect.x >= 0 && o.rect.y >= 0 && o.rect.width > 0 && o.rect.height > 0);
            check(o.rect.x + o.rect.width <= form.width && o.rect.y + o.rect.height <= form.height);
            check(o.text.size() <= SkinLimits::maxTextLength);
            // The result of imageFor is discarded; only a crash in the lookup for any state
            // matters.
            for (ButtonState s : {ButtonState::Normal, ButtonState::Hover, ButtonState::Pressed,
                                  ButtonState::Disabled}) {
                (void)imageFor(o, s);
            }
            rects.push_back(o.rect);
        }
        for (const SkinObjectDesc& o : form.objects) {
            // Hit-testing at each object's top-left corner must give -1 or a valid object index.
            const int hit = objectAt(form, rects, o.rect.x, o.rect.y);
            check(hit >= -1 && hit < static_cast<int>(form.objects.size()));
        }
        checkLayout(form);
    }
    for (const ImageRef& ref : desc.images()) {
        check(ref.name.find("..") == std::string::npos && ref.name.front() != '/');
        (void)doubleResolutionName(ref.name);
    }
}

}  // namespace

// Every input goes to the description parser. A SkinFormatError counts as an accepted refusal, not
// a fault.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        checkAccepted(parseSkinDescription(text, "fuzz.ini"));
    } catch (const SkinFormatError&) {
    }
    // Only inputs that begin with "PK", as a zip does, also go to the package reader.
    if (size >= 4 && data[0] == 'P' && data[1] == 'K') {
        try {
            const SkinPackage package = readSkinPackage(Bytes(data, data + size), "fuzz.dll");
            checkAccepted(package.desc);
            std::uint64_t pixels = 0;
            for (const auto& [name, png] : package.images) {
                // Each image is checked against the limits per side and per image. Pixels are
                // summed in 64 bits so that the total cannot overflow before it is compared with
                // maxTotalPixels.
                const auto [w, h] = pngSize(png, "fuzz.dll", name);
                check(w > 0 && h > 0 && w <= ArchiveLimits::maxImageSide &&
                      h <= ArchiveLimits::maxImageSide);
                check(std::uint64_t(w) * std::uint64_t(h) <= ArchiveLimits::maxImagePixels);
                pixels += std::uint64_t(w) * std::uint64_t(h);
            }
            check(pixels <= ArchiveLimits::maxTotalPixels);
        } catch (const SkinFormatError&) {
        }
    }
    return 0;
}
