// How a skin's objects and background follow a window that changes size:
// the anchors and stretch line of the description, the placement they give,
// the smallest window, and the edges a press takes hold of.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "TestSupport.h"
#include "skinfile/model/SkinArchive.h"
#include "skinfile/model/SkinModel.h"

using namespace varnel::skinfile;

namespace {

std::string form(const std::string& formKeys, const std::string& objects) {
    return "varnel-skin 1\n[form Main]\nsize = 100 80\n" + formKeys + "\n" + objects;
}

std::string button(const std::string& name, const std::string& rect, const std::string& more) {
    return "[object " + name + "]\nkind = button\nrect = " + rect + "\nnormal = n.png\n" + more +
           "\n";
}

SkinFormDesc parsed(const std::string& text) {
    return parseSkinDescription(text, "test.dll").forms.at(0);
}

TEST(SkinLayout, AnchorsAndStretchLineAreRead) {
    const SkinFormDesc f = parsed(
        form("stretch = 50 40\nmin-size = 60 50",
             button("a", "0 0 10 10", "") + button("b", "0 0 10 10", "anchor = right bottom") +
                 button("c", "0 0 10 10", "anchor = left top right bottom") +
                 button("d", "0 0 10 10", "anchor = none") +
                 button("e", "0 0 10 10", "anchor =  top\tleft ")));
    EXPECT_TRUE(f.resizable());
    EXPECT_EQ(f.stretchX, 50);
    EXPECT_EQ(f.stretchY, 40);
    EXPECT_EQ(f.minWidth, 60);
    EXPECT_EQ(f.minHeight, 50);
    EXPECT_EQ(f.objects[0].anchors, (Anchors{true, true, false, false}));
    EXPECT_EQ(f.objects[1].anchors, (Anchors{false, false, true, true}));
    EXPECT_EQ(f.objects[2].anchors, (Anchors{true, true, true, true}));
    EXPECT_EQ(f.objects[3].anchors, (Anchors{false, false, false, false}));
    EXPECT_EQ(f.objects[4].anchors, (Anchors{true, true, false, false}));
    // A form that names no stretch line keeps its size.
    EXPECT_FALSE(parsed(form("", button("a", "0 0 10 10", ""))).resizable());
}

TEST(SkinLayout, BadAnchorsAndStretchLinesAreRefusedWithTheirLine) {
    struct Case {
        std::string formKeys;
        std::string objectKeys;
        std::string message;
    };
    const Case cases[] = {
        {"", "anchor = lefty",
         "test.dll: line 9: anchor: \"lefty\" is not left, top, right, "
         "bottom or none"},
        {"", "anchor = left left", "test.dll: line 9: anchor: \"left\" given twice"},
        {"", "anchor = left none", "test.dll: line 9: anchor: \"none\" is not left"},
        {"", "anchor =", "test.dll: line 9: anchor: name the edges"},
        {"stretch = 100 10", "", "test.dll: line 4: stretch: the line lies outside the window"},
        {"stretch = 10 80", "", "test.dll: line 4: stretch: the line lies outside the window"},
        {"stretch = -1 10", "", "test.dll: line 4: stretch: -1 is outside 0 to 4095"},
        {"stretch = 10", "", "test.dll: line 4: stretch: expected 2 values"},
        {"stretch = 99999999999 1", "", "is not a whole number"},
        {"stretch = 10 10\nmin-size = 101 10", "", "test.dll: line 5: min-size: larger than"},
        {"min-size = 50 50", "", "test.dll: line 4: min-size: the form does not stretch"},
    };
    for (const Case& c : cases) {
        const std::string text = form(c.formKeys, button("a", "0 0 10 10", c.objectKeys));
        try {
            parseSkinDescription(text, "test.dll");
            ADD_FAILURE() << "accepted:\n" << text;
        } catch (const SkinFormatError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
                << e.what() << "\nexpected: " << c.message;
        }
    }
}

TEST(SkinLayout, ObjectsFollowTheirAnchors) {
    struct Case {
        const char* anchor;
        int width, height;
        Rect expected;
    };
    // The object lies at 20, 10, 30 x 20 in a 100 x 80 form.
    const Case cases[] = {
        {"left top", 160, 120, {20, 10, 30, 20}},
        {"right bottom", 160, 120, {80, 50, 30, 20}},
        {"left right", 160, 120, {20, 30, 90, 20}},
        {"top bottom", 160, 120, {50, 10, 30, 60}},
        {"none", 160, 120, {50, 30, 30, 20}},
        {"left top right bottom", 90, 70, {20, 10, 20, 10}},
        {"right bottom", 90, 70, {10, 0, 30, 20}},
        // Never thinner than a pixel, whatever the window does.
        {"left right", 40, 80, {20, 10, 1, 20}},
    };
    for (const Case& c : cases) {
        const SkinFormDesc f = parsed(form(
            "stretch = 50 40", button("a", "20 10 30 20", std::string("anchor = ") + c.anchor)));
        EXPECT_EQ(placeObject(f, f.objects[0], c.width, c.height), c.expected) << c.anchor;
    }
}

TEST(SkinLayout, TheSmallestWindowKeepsObjectsApartAndInside) {
    // A list that stretches; a button under it kept to the bottom, which
    // comes 30 pixels nearer the column as the window narrows by 30; a
    // column kept to the right that moves by half toward the bottom edge 10
    // pixels under it, so 20 pixels lower.
    const std::string objects = button("list", "0 10 60 50", "anchor = left top right bottom") +
                                button("under", "0 62 40 10", "anchor = left bottom") +
                                button("side", "70 10 20 60", "anchor = right");
    EXPECT_EQ(smallestSize(parsed(form("stretch = 40 40", objects))), (Size{70, 60}));
    // The stretch line: the background is not cut past it.
    EXPECT_EQ(smallestSize(parsed(form("stretch = 4 3", objects))), (Size{100 - 4, 80 - 3}));
    // The skin's own floor.
    EXPECT_EQ(smallestSize(parsed(form("stretch = 40 40\nmin-size = 95 75", objects))),
              (Size{95, 75}));
    // An object kept to the right does not pass the window's left edge.
    EXPECT_EQ(
        smallestSize(parsed(form("stretch = 60 60", button("a", "5 30 10 10", "anchor = right")))),
        (Size{95, 20}));
    // A stretching object keeps its least length.
    EXPECT_EQ(
        smallestSize(parsed(form("stretch = 90 70",
                                 button("list", "0 0 100 80", "anchor = left top right bottom")))),
        (Size{SkinLimits::minStretchedSide, SkinLimits::minStretchedSide}));
    // Without a stretch line, the form's own size.
    EXPECT_EQ(smallestSize(parsed(form("", objects))), (Size{100, 80}));
}

TEST(SkinLayout, TheBackgroundStretchesAndIsCutAtItsLine) {
    const SkinFormDesc f = parsed(form("stretch = 4 6", ""));
    // Grown by 3 x 2: the line fills the gap, the rest moves.
    EXPECT_EQ(backgroundPieces(f, 103, 82), (std::vector<BackgroundPiece>{
                                                {{0, 0, 4, 6}, {0, 0, 4, 6}},
                                                {{0, 6, 4, 1}, {0, 6, 4, 2}},
                                                {{0, 6, 4, 74}, {0, 8, 4, 74}},
                                                {{4, 0, 1, 6}, {4, 0, 3, 6}},
                                                {{4, 6, 1, 1}, {4, 6, 3, 2}},
                                                {{4, 6, 1, 74}, {4, 8, 3, 74}},
                                                {{4, 0, 96, 6}, {7, 0, 96, 6}},
                                                {{4, 6, 96, 1}, {7, 6, 96, 2}},
                                                {{4, 6, 96, 74}, {7, 8, 96, 74}},
                                            }));
    // Shrunk by 2 x 10 (past the row line): what lay before the line is cut
    // where the moved part starts, and the moved part loses what would lie
    // above the window.
    EXPECT_EQ(backgroundPieces(f, 98, 70), (std::vector<BackgroundPiece>{
                                               {{0, 10, 2, 70}, {0, 0, 2, 70}},
                                               {{4, 10, 96, 70}, {2, 0, 96, 70}},
                                           }));
    EXPECT_EQ(backgroundPieces(f, 100, 80),
              (std::vector<BackgroundPiece>{{{0, 0, 100, 80}, {0, 0, 100, 80}}}));
}

TEST(SkinLayout, ABorderPressTakesTheEdgesNearIt) {
    struct Case {
        int x, y;
        unsigned edges;
    };
    const Case cases[] = {
        {50, 40, 0},
        {0, 40, EdgeLeft},
        {99, 40, EdgeRight},
        {50, 0, EdgeTop},
        {50, 79, EdgeBottom},
        {5, 40, 0},
        // The corners reach along the edges.
        {99, 79, EdgeRight | EdgeBottom},
        {99, 65, EdgeRight | EdgeBottom},
        {85, 79, EdgeRight | EdgeBottom},
        {0, 0, EdgeLeft | EdgeTop},
        {2, 70, EdgeLeft | EdgeBottom},
        {90, 2, EdgeRight | EdgeTop},
        {99, 63, EdgeRight},
        {-1, 40, 0},
        {100, 40, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(resizeEdgesAt(c.x, c.y, 100, 80), c.edges) << c.x << ", " << c.y;
    }
}

// The shipped skin: the list takes every change of size; at the smallest size
// nothing that lay apart overlaps; and it fits a 1280 x 800 screen at twice
// the size (640 x 400 pixels of room).
TEST(SkinLayout, TheDefaultSkinGivesTheRoomToTheList) {
    const std::filesystem::path file =
        std::filesystem::path(VARNEL_BINARY_DIR) / "share" / "varnel" / "mp3enc.dll";
    if (!std::filesystem::exists(file)) {
        GTEST_SKIP() << "the default skin is not built";
    }
    const SkinPackage package = readSkinPackageFile(file.string());
    const SkinFormDesc& f = *package.desc.find("Varnel");
    ASSERT_TRUE(f.resizable());
    const Size smallest = smallestSize(f);
    EXPECT_LE(smallest.width, 640);
    EXPECT_LE(smallest.height, 400);

    const auto at = [&](const char* name, int w, int h) {
        return placeObject(f, *f.find(name), w, h);
    };
    for (const Size size : {smallest, Size{f.width + 300, f.height + 200}}) {
        const int dw = size.width - f.width;
        const int dh = size.height - f.height;
        const Rect list = at("lv", size.width, size.height);
        const Rect designList = f.find("lv")->rect;
        EXPECT_EQ(list.width, designList.width + dw);
        EXPECT_EQ(list.height, designList.height + dh);
        const Rect convert = at("b_Convert", size.width, size.height);
        EXPECT_EQ(size.width - (convert.x + convert.width), f.width - 506);
        EXPECT_EQ(size.height - (convert.y + convert.height), f.height - 408);
        // Objects apart in the design stay apart, and inside the window.
        for (std::size_t i = 0; i < f.objects.size(); ++i) {
            const Rect a = placeObject(f, f.objects[i], size.width, size.height);
            EXPECT_TRUE(a.x >= 0 && a.y >= 0 && a.x + a.width <= size.width &&
                        a.y + a.height <= size.height)
                << f.objects[i].name;
            for (std::size_t j = i + 1; j < f.objects.size(); ++j) {
                const Rect da = f.objects[i].rect;
                const Rect db = f.objects[j].rect;
                const auto overlap = [](const Rect& p, const Rect& q) {
                    return p.x < q.x + q.width && q.x < p.x + p.width && p.y < q.y + q.height &&
                           q.y < p.y + p.height;
                };
                if (!overlap(da, db)) {
                    EXPECT_FALSE(overlap(a, placeObject(f, f.objects[j], size.width, size.height)))
                        << f.objects[i].name << " and " << f.objects[j].name << " at " << size.width
                        << " x " << size.height;
                }
            }
        }
    }
}

}  // namespace
