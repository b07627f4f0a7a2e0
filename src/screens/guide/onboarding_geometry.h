#pragma once

#include "screens/guide/guide_styles.h"

#include <QList>
#include <QPainterPath>
#include <QPolygonF>
#include <QRectF>
#include <QSizeF>

#include <optional>

// Where the guide's spotlight puts its hole, its bubble and the bubble's
// pointer. Pure functions of the overlay's size and the target's box, in
// overlay coordinates.
namespace spotlight {

using Style = theme::OnboardingOverlayStyle;
// The target's box; none when there is no target on screen.
using Hole = std::optional<QRectF>;

// The wide bubble only for windows strictly wider than the breakpoint.
qreal bubbleWidth(qreal overlayWidth, const Style &st = st::onboardingOverlay);

// Centred without a hole; else centred on the hole, kept off the window's edges
// (a window too narrow for both edges keeps the left one).
qreal bubbleLeft(qreal overlayWidth, qreal width, const Hole &hole, const Style &st = st::onboardingOverlay);

// Above when the room above the target is at least the room below it.
bool bubbleAbove(const Hole &hole, qreal overlayHeight);

// The bubble's top edge, kept off the top and bottom edges; a bubble taller than
// the room is pinned to the top margin.
qreal bubbleTop(const Hole &hole, bool above, qreal height, qreal overlayHeight,
                const Style &st = st::onboardingOverlay);

// The pointer's tip in the strip's coordinates, kept clear of the card's corners.
qreal arrowTipX(qreal targetCenterX, qreal bubbleLeft, qreal stripWidth, const Style &st = st::onboardingOverlay);

// Base left, tip, base right, in the strip's coordinates (height arrowHeight);
// the base lies on the card's side.
QPolygonF arrowTriangle(qreal tipX, bool pointsDown, const Style &st = st::onboardingOverlay);

// The undimmed rounded area around the target.
QPainterPath holePath(const QRectF &target, const Style &st = st::onboardingOverlay);

// The dimmed area: the whole overlay less the hole, the whole overlay when the
// step has a target that is not on screen, nothing for a step without a target.
QPainterPath scrimPath(const QRectF &overlay, const Hole &hole, bool hasTarget,
                       const Style &st = st::onboardingOverlay);

struct Placement {
    QRectF bubble;  // overlay coordinates, pointer strip included
    bool hasArrow = false;
    bool above = false;  // the bubble stands above the target, pointer down
    qreal tipX = 0;  // in the bubble's coordinates
    QRectF card;  // the card within the bubble, in the bubble's coordinates

    bool operator==(const Placement &) const = default;
};

// The whole bubble for a measured height (the card plus, with a hole, the
// pointer strip) of a bubble bubbleWidth() wide.
Placement place(const QSizeF &overlay, const Hole &hole, qreal height, const Style &st = st::onboardingOverlay);

enum class DotState { done, current, ahead };
struct Dot {
    QRectF rect;
    DotState state;
};
// `count` dots from x = 0, the current one wider.
QList<Dot> progressDots(int count, int index, const Style &st = st::onboardingOverlay);
qreal progressDotsWidth(int count, int index, const Style &st = st::onboardingOverlay);

}  // namespace spotlight
