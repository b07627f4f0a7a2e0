/*
 * Checks the layout arithmetic of the guide's bubble, arrow, scrim and progress dots against
 * worked numbers, without showing a widget. The single rules for width, left edge, side, top and
 * arrow tip come first, and place() is then checked as their combination. An empty Hole means
 * there is no target box to lean on.
 */
#include "screens/guide/onboarding_geometry.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <ostream>

// Readable failures for the geometry types (internal to this file).
static void PrintTo(const QRectF &r, std::ostream *os)
{
    *os << "QRectF(" << r.x() << ", " << r.y() << ", " << r.width() << ", " << r.height() << ")";
}

// Both printers stand in the global namespace, that of the Qt types, because gtest finds PrintTo
// by argument-dependent lookup.
static void PrintTo(const QPolygonF &polygon, std::ostream *os)
{
    *os << '[';
    for (const QPointF &p : polygon)
        *os << '(' << p.x() << ", " << p.y() << ')';
    *os << ']';
}

using namespace spotlight;

namespace {

// For example, centredAt(140, 300) is the box from (120, 280) to (160, 320).
QRectF centredAt(qreal cx, qreal cy, qreal w = 40, qreal h = 40)
{
    return QRectF(cx - w / 2, cy - h / 2, w, h);
}

}  // namespace

TEST(SpotlightGeometry, BubbleWidthIsWideOnlyAboveSixHundred)
{
    const struct {
        qreal window;
        qreal width;
    } cases[] = {{280, 260}, {600, 260}, {601, 300}, {1280, 300}};
    for (const auto &c : cases)
        EXPECT_EQ(bubbleWidth(c.window), c.width) << c.window;
}

TEST(SpotlightGeometry, BubbleLeftEdge)
{
    // With a target the left edge is its centre less half the bubble, kept between 12 and window -
    // width - 12: 1270 - 150 = 1120 becomes 1280 - 300 - 12 = 968. At 280 that upper limit is 8,
    // below the margin, and 12 wins. Without a target the bubble is centred and not clamped, so 10
    // stands.
    const struct {
        qreal window;
        Hole hole;
        qreal left;
        const char *what;
    } cases[] = {
        {280, std::nullopt, 10, "narrow window without a target: centred"},
        {280, centredAt(140, 300), 12, "narrow window with a target: 12 from the left, 8 from the right"},
        {280, centredAt(260, 300), 12, "narrow window, target at the right: the left margin wins"},
        {1280, std::nullopt, 490, "wide window without a target: centred"},
        {1280, centredAt(640, 300), 490, "centred on the target"},
        {1280, centredAt(20, 300), 12, "target 20 from the left edge"},
        {1280, centredAt(1270, 300), 968, "target at the right edge"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(bubbleLeft(c.window, bubbleWidth(c.window), c.hole), c.left) << c.what;
}

TEST(SpotlightGeometry, AboveWhenTheRoomAboveIsAtLeastTheRoomBelow)
{
    // The room above is the hole's top and the room below is 900 less its bottom. In the equal
    // case that is 400 and 900 - 500 = 400, and the tie goes to above.
    const struct {
        Hole hole;
        bool above;
        const char *what;
    } cases[] = {
        {std::nullopt, false, "no target"},
        {QRectF(0, 400, 10, 100), true, "equal room above and below"},
        {QRectF(0, 600, 10, 100), true, "lower half"},
        {QRectF(0, 100, 10, 100), false, "upper half"},
        {QRectF(0, 399, 10, 100), false, "one less above than below"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(bubbleAbove(c.hole, 900), c.above) << c.what;
}

TEST(SpotlightGeometry, BubbleTopIsGappedFromTheTargetAndClamped)
{
    // Above is 500 - 6 - 200 = 294 and below is 100 + 50 + 6 = 156. The lower limit is 800 - 200 -
    // 12 = 588. For a height of 900 it would be -112, so the top margin has to win over it.
    const struct {
        Hole hole;
        bool above;
        qreal height;
        qreal top;
        const char *what;
    } cases[] = {
        {std::nullopt, false, 200, 588, "no target: 12 above the bottom edge"},
        {QRectF(0, 500, 10, 50), true, 200, 294, "above: 6 over the target's box"},
        {QRectF(0, 100, 10, 50), false, 200, 156, "below: 6 under the target's box"},
        {QRectF(0, 100, 10, 50), true, 200, 12, "above, no room: pinned to the top margin"},
        {QRectF(0, 700, 10, 50), false, 200, 588, "below, no room: kept 12 off the bottom"},
        {QRectF(0, 100, 10, 50), false, 900, 12, "taller than the window: pinned to the top"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(bubbleTop(c.hole, c.above, c.height, 800), c.top) << c.what;
}

TEST(SpotlightGeometry, ArrowTipStaysClearOfTheCorners)
{
    // The tip is measured from the bubble's left edge and kept 18 from either side of the 260: 20
    // - 12 = 8 becomes 18, 300 - 12 = 288 becomes 242, and 140 - 12 = 128 stays.
    const struct {
        qreal targetX;
        qreal left;
        qreal tip;
    } cases[] = {{20, 12, 18}, {140, 12, 128}, {300, 12, 242}, {640, 490, 150}};
    for (const auto &c : cases)
        EXPECT_EQ(arrowTipX(c.targetX, c.left, 260), c.tip) << c.targetX;
}

TEST(SpotlightGeometry, ArrowTriangleHasItsBaseOnTheCardSide)
{
    // The points run base, tip, base, and QPolygonF compares them in that order. The base is 18
    // wide and the strip 14 high; a bubble below its target has the tip at y 0, pointing up.
    EXPECT_EQ(arrowTriangle(50, false), QPolygonF({QPointF(41, 14), QPointF(50, 0), QPointF(59, 14)}));
    EXPECT_EQ(arrowTriangle(50, true), QPolygonF({QPointF(41, 0), QPointF(50, 14), QPointF(59, 0)}));
}

TEST(SpotlightGeometry, ScrimLeavesARoundedHoleAroundTheTarget)
{
    const QRectF overlay(0, 0, 400, 800);
    const QRectF target(100, 300, 80, 40);
    // The last argument tells a step that has no target (false) from one whose target is not found
    // at present (true).
    EXPECT_TRUE(scrimPath(overlay, std::nullopt, false).isEmpty()) << "a step without a target dims nothing";
    const QPainterPath all = scrimPath(overlay, std::nullopt, true);
    EXPECT_TRUE(all.contains(QPointF(140, 320))) << "a target not on screen: the whole window dimmed";
    // The hole is the target grown by 8, so it spans 92 to 188 across and 292 to 348 down. The
    // point (93, 293) is inside that box but is cut off by the rounded corner.
    const QPainterPath holed = scrimPath(overlay, target, true);
    EXPECT_FALSE(holed.contains(QPointF(140, 320))) << "the target shows through";
    EXPECT_FALSE(holed.contains(QPointF(95, 320))) << "8 around the target are undimmed";
    EXPECT_TRUE(holed.contains(QPointF(90, 320))) << "beyond the 8";
    EXPECT_TRUE(holed.contains(QPointF(93, 293))) << "the hole's corners are rounded";
    EXPECT_TRUE(holed.contains(QPointF(10, 10)));
}

TEST(SpotlightGeometry, PlacementPutsTheStripOnTheTargetSide)
{
    const QSizeF overlay(1280, 800);
    // The height of 214 includes the 14 of the arrow strip, which leaves 200 for the card. Card
    // and tip are in the bubble's own coordinates, so the card starts at 14 here and at 0 when the
    // bubble is above.
    const Placement below = place(overlay, QRectF(600, 100, 80, 40), 214);
    EXPECT_FALSE(below.above);
    EXPECT_TRUE(below.hasArrow);
    EXPECT_EQ(below.bubble, QRectF(490, 146, 300, 214));
    EXPECT_EQ(below.card, QRectF(0, 14, 300, 200));
    EXPECT_EQ(below.tipX, 150);

    // The top is 600 - 6 - 214 = 380. The left edge is held at 12, so the tip moves to 40 - 12 =
    // 28 to stay on the target's centre.
    const Placement above = place(overlay, QRectF(20, 600, 40, 40), 214);
    EXPECT_TRUE(above.above);
    EXPECT_EQ(above.bubble, QRectF(12, 380, 300, 214));
    EXPECT_EQ(above.card, QRectF(0, 0, 300, 200));
    EXPECT_EQ(above.tipX, 28);

    // Without an arrow there is no strip, and the card fills the whole bubble.
    const Placement none = place(overlay, std::nullopt, 200);
    EXPECT_FALSE(none.hasArrow);
    EXPECT_EQ(none.bubble, QRectF(490, 588, 300, 200));
    EXPECT_EQ(none.card, QRectF(0, 0, 300, 200));
}

TEST(SpotlightGeometry, ProgressDotsWidenTheCurrentStep)
{
    const QList<Dot> dots = progressDots(4, 1);
    ASSERT_EQ(dots.size(), 4);
    // Dots are 6 wide, the current one 18, with gaps of 4: 0, 6 + 4 = 10, 10 + 18 + 4 = 32, 32 + 6
    // + 4 = 42. The last one ends at 48.
    const qreal xs[] = {0, 10, 32, 42};
    const qreal widths[] = {6, 18, 6, 6};
    const DotState states[] = {DotState::done, DotState::current, DotState::ahead, DotState::ahead};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(dots[i].rect, QRectF(xs[i], 0, widths[i], 6)) << i;
        EXPECT_EQ(dots[i].state, states[i]) << i;
    }
    EXPECT_EQ(progressDotsWidth(4, 1), 48) << "no gap after the last dot";
    EXPECT_EQ(progressDotsWidth(0, 0), 0);
}
