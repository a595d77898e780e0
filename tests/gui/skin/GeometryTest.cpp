/*
 * Checks the pure layout helpers of the skin against fixed numbers: which resize area a point
 * falls in, where the frame, title buttons and bar sections go, how a caption is cut short, the
 * shape of the top-rounded window region and the combo arrow triangle. Each test calls one helper
 * with hand-picked sizes and compares against rectangles, regions or enum values worked out by
 * hand.
 */
#include "skin/SkinGeometry.h"

#include <gtest/gtest.h>

using namespace varnel::skin::geometry;

namespace {

TEST(Geometry, FormHitTestTable) {
    // A 200 x 100 client area.
    const struct {
        int x, y;
        HitArea area;
    } cases[] = {
        {0, 0, HitArea::TopLeft},
        {4, 4, HitArea::TopLeft},
        {5, 4, HitArea::Top},
        {4, 5, HitArea::Left},
        {196, 0, HitArea::TopRight},
        {195, 4, HitArea::Top},
        {199, 99, HitArea::BottomRight},
        {196, 96, HitArea::BottomRight},
        {195, 96, HitArea::Bottom},
        {4, 96, HitArea::BottomLeft},
        {5, 96, HitArea::Bottom},
        {4, 95, HitArea::Left},
        {196, 50, HitArea::Right},
        {100, 99, HitArea::Bottom},
        {100, 50, HitArea::Client},
        {5, 5, HitArea::Client},
        {195, 95, HitArea::Client},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formHitTest(c.x, c.y, 200, 100), c.area) << c.x << "," << c.y;
    }
}

// Only the top five rows of the bar resize the window; the corners take x 0..4 and 296..299 of a
// 300-wide bar.
TEST(Geometry, TitleBarHitTestSizesFromItsTopRows) {
    EXPECT_EQ(titleBarHitTest(0, 0, 300), HitArea::TopLeft);
    EXPECT_EQ(titleBarHitTest(4, 4, 300), HitArea::TopLeft);
    EXPECT_EQ(titleBarHitTest(150, 2, 300), HitArea::Top);
    EXPECT_EQ(titleBarHitTest(296, 0, 300), HitArea::TopRight);
    EXPECT_EQ(titleBarHitTest(150, 5, 300), HitArea::Client);
    EXPECT_EQ(edgesOf(HitArea::BottomLeft), Qt::BottomEdge | Qt::LeftEdge);
    EXPECT_EQ(edgesOf(HitArea::Client), Qt::Edges());
}

TEST(Geometry, FrameSitsInsideTheBorder) {
    // With the flag set the frame touches the top and loses only the bottom border: 400 - 2 * 3 =
    // 394 wide, 300 - 3 = 297 high; without it all four sides lose 3.
    EXPECT_EQ(frameRect(QSize(400, 300), 3, true), QRect(3, 0, 394, 297));
    EXPECT_EQ(frameRect(QSize(400, 300), 3, false), QRect(3, 3, 394, 294));
    EXPECT_EQ(frameRect(QSize(400, 300), 1, true), QRect(1, 0, 398, 299));
}

TEST(Geometry, CaptionIsShortenedWithDots) {
    // Ten pixels per character makes every width easy to trace.
    const auto width = [](const QString& text) { return static_cast<int>(text.size()) * 10; };
    EXPECT_EQ(elideCaption("Hello", 50, width), "Hello");
    // "Hello..." is 8 characters, exactly 80; at 109, "Hello w..." (100) fits but one more letter
    // (110) would not.
    EXPECT_EQ(elideCaption("Hello world", 80, width), "Hello...");
    EXPECT_EQ(elideCaption("Hello world", 109, width), "Hello w...");
    // Even when the dots alone are wider than the room, the dots are what comes back.
    EXPECT_EQ(elideCaption("Hello", 20, width), "...");
    EXPECT_EQ(elideCaption("", 0, width), "");
}

TEST(Geometry, ButtonsAreLaidFromTheRight) {
    const std::vector<ButtonSlot> buttons = {
        {{21, 21}, 5, true, true},    // control box: drawn on the left
        {{21, 21}, 5, true, false},   // close
        {{21, 21}, 5, true, false},   // maximize
        {{21, 21}, 5, false, false},  // hidden
        {{21, 21}, 5, true, false},   // minimize
    };
    // x starts at width + offset + 1 and steps back by width + interval + 1.
    const auto rects = titleButtonRects(300, -2, 0, buttons);
    // Start 300 - 2 + 1 = 299, step 21 + 0 + 1 = 22, so 277, 255, then 233: the hidden slot takes
    // no step and the control box gets no rect.
    EXPECT_TRUE(rects[0].isNull());
    EXPECT_EQ(rects[1], QRect(277, 5, 21, 21));
    EXPECT_EQ(rects[2], QRect(255, 5, 21, 21));
    EXPECT_TRUE(rects[3].isNull());
    EXPECT_EQ(rects[4], QRect(233, 5, 21, 21));
    // Offset 0 and interval 3 give a start of 301 and a step of 25, so 276 and 251.
    const auto spaced = titleButtonRects(300, 0, 3, buttons);
    EXPECT_EQ(spaced[1], QRect(276, 5, 21, 21));
    EXPECT_EQ(spaced[2], QRect(251, 5, 21, 21));
}

TEST(Geometry, SectionsCoverTheBarWithoutGaps) {
    const std::vector<SectionSlot> sections = {
        {30, SectionAlign::Left}, {40, SectionAlign::Right}, {10, SectionAlign::Client}};
    // The right section ends at the bar's edge (200 - 40 = 160) and the client section fills what
    // lies between the others, ignoring its own width of 10.
    const auto rects = sectionRects(200, 32, sections);
    EXPECT_EQ(rects[0], QRect(0, 0, 30, 32));
    EXPECT_EQ(rects[1], QRect(160, 0, 40, 32));
    EXPECT_EQ(rects[2], QRect(30, 0, 130, 32));
    // No room for the right section: it is left out.
    const auto narrow = sectionRects(50, 32, {{45, SectionAlign::Left}, {40, SectionAlign::Right}});
    EXPECT_TRUE(narrow[1].isNull());
}

TEST(Geometry, OnlyTheTopCornersAreRound) {
    const QRect client(0, 0, 200, 100);
    const QRegion region = roundedTopRegion(client, 13);
    // With radius 13 the corner pixels and the diagonal next to them are cut away, while points 6
    // along the top or 7 down the side are kept; the bottom corners stay square.
    EXPECT_FALSE(region.contains(QPoint(0, 0)));
    EXPECT_FALSE(region.contains(QPoint(199, 0)));
    EXPECT_FALSE(region.contains(QPoint(1, 1)));
    EXPECT_TRUE(region.contains(QPoint(6, 0)));
    EXPECT_TRUE(region.contains(QPoint(0, 7)));
    EXPECT_TRUE(region.contains(QPoint(100, 50)));
    EXPECT_TRUE(region.contains(QPoint(0, 99)));
    EXPECT_TRUE(region.contains(QPoint(199, 99)));
    EXPECT_EQ(roundedTopRegion(client, 0), QRegion(client));
}

TEST(Geometry, ComboArrowIsSixWideAndThreeHigh) {
    // 100 + 17 / 2 - 3 = 105 and 22 / 2 = 11; the tip sits 3 below the middle of that 6-pixel
    // base.
    const QPolygon arrow = comboArrow(QRect(100, 2, 17, 18), 22);
    // x = left + width / 2 - 3, y = combo height / 2
    EXPECT_EQ(arrow, QPolygon({QPoint(105, 11), QPoint(111, 11), QPoint(108, 14)}));
}

}  // namespace
