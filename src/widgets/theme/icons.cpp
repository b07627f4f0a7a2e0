/*
 * Paints the icons as vector shapes in a given colour at the size asked for. kGlyphs holds a
 * builder per glyph, which composes filled paths on a 24-unit grid from the small helpers above
 * it; pathFor() runs a builder at its first use and keeps the path in a static cache. icon() wraps
 * the path and a colour in a GlyphEngine, through which QIcon paints or makes pixmaps. tinted()
 * works on a finished icon: it paints it to a pixmap and swaps the colour while keeping the shape.
 * The cache has no lock, so calls must come from one thread.
 */
#include "widgets/theme/icons.h"

#include "utils/colors/palette.h"

#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>

#include <cmath>

namespace icons {

namespace {

// Glyphs are filled paths on a 24 x 24 grid. Line work is turned into outline
// areas with a stroker, so one fill paints every icon.
QPainterPath stroke(const QPainterPath &path, qreal width = 2.0)
{
    // Round caps reach half the width past the end points: a line from x 5 to 19 at width 2 covers
    // 4 to 20. simplified() merges the places where the outline crosses itself, so that the unions
    // and cuts made later work on plain areas.
    QPainterPathStroker s;
    s.setWidth(width);
    s.setCapStyle(Qt::RoundCap);
    s.setJoinStyle(Qt::RoundJoin);
    return s.createStroke(path).simplified();
}

QPainterPath line(QPointF a, QPointF b, qreal width = 2.0)
{
    QPainterPath p(a);
    p.lineTo(b);
    return stroke(p, width);
}

QPainterPath polyline(std::initializer_list<QPointF> pts, qreal width = 2.0)
{
    QPainterPath p;
    // The first point has to be a moveTo: a lineTo on an empty path would draw a line from the
    // origin.
    bool first = true;
    for (const QPointF &pt : pts) {
        if (first)
            p.moveTo(pt);
        else
            p.lineTo(pt);
        first = false;
    }
    return stroke(p, width);
}

QPainterPath disc(QPointF c, qreal r)
{
    QPainterPath p;
    p.addEllipse(c, r, r);
    return p;
}

// `r` runs to the middle of the line, so radius 9 at width 2 covers 8 to 10 from the centre.
QPainterPath ring(QPointF c, qreal r, qreal width = 2.0)
{
    return stroke(disc(c, r), width);
}

QPainterPath roundedRect(QRectF r, qreal radius)
{
    QPainterPath p;
    p.addRoundedRect(r, radius, radius);
    return p;
}

QPainterPath slashed(const QPainterPath &base)
{
    // A diagonal bar with a clear gap on either side of it.
    const QPainterPath gap = line({3, 3}, {21, 21}, 5.0);
    // The gap is 5 wide and the bar 2, which leaves 1.5 clear on each side. The cut has to come
    // first; a bar united before it would be cut away with the gap.
    return base.subtracted(gap).united(line({3.5, 3.5}, {20.5, 20.5}));
}

QPainterPath cloud()
{
    // The base's radius is half its height of 7, so its ends are half circles. The three discs are
    // united with it before the stroke, so that the line follows the outer contour and the edges
    // inside the cloud vanish.
    QPainterPath body;
    body.addRoundedRect(QRectF(3, 12, 18, 7), 3.5, 3.5);
    body = body.united(disc({8, 13.5}, 4)).united(disc({13, 10.5}, 5.5)).united(disc({17.5, 14.5}, 3.5));
    return stroke(body.simplified());
}

QPainterPath eye()
{
    // A cubic curve reaches three quarters of the way to its two level control points: the lids
    // start at y 12, aim at 6 and 18, and turn at 7.5 and 16.5.
    QPainterPath almond;
    almond.moveTo(2, 12);
    almond.cubicTo(5, 6, 19, 6, 22, 12);
    almond.cubicTo(19, 18, 5, 18, 2, 12);
    return stroke(almond).united(ring({12, 12}, 3));
}

QPainterPath person(QPointF head, qreal scale)
{
    // `head` is the centre of the head and `scale` works from there, but the line width stays 2 at
    // any scale. With head (12, 8) and scale 1 the shoulders run from (5, 19) to (19, 19) and rise
    // to y 14.5.
    QPainterPath shoulders;
    const qreal y = head.y() + 11 * scale;
    shoulders.moveTo(head.x() - 7 * scale, y);
    shoulders.cubicTo(head.x() - 7 * scale, y - 6 * scale, head.x() + 7 * scale, y - 6 * scale, head.x() + 7 * scale,
                      y);
    return ring(head, 3.6 * scale).united(stroke(shoulders));
}

// A rounded speech bubble with its tail at the lower left.
QPainterPath bubble()
{
    // Returned as a bare closed area; the builders that use it stroke it before they add their
    // marks, since a union with the unstroked area would swallow them.
    QPainterPath b;
    b.moveTo(6, 3.5);
    b.lineTo(18, 3.5);
    b.quadTo(20.5, 3.5, 20.5, 6);
    b.lineTo(20.5, 14.5);
    b.quadTo(20.5, 17, 18, 17);
    b.lineTo(8, 17);
    b.lineTo(3.5, 21);
    b.lineTo(3.5, 6);
    b.quadTo(3.5, 3.5, 6, 3.5);
    b.closeSubpath();
    return b;
}

QPainterPath magnifier()
{
    // At 45 degrees the ring's middle line passes about (14.74, 14.74), so a handle starting at
    // (15, 15) overlaps it and the two join without a gap.
    return ring({10.5, 10.5}, 6).united(line({15, 15}, {20, 20}, 2.4));
}

// How each glyph is drawn: one builder per icon.
struct GlyphEntry {
    Icon icon;
    // A plain function pointer, so a builder lambda cannot capture anything.
    QPainterPath (*build)();
};

// pathFor() searches this table from the top and takes the first match, so a second entry for the
// same icon would not be reached. An icon without an entry is painted as nothing.
const GlyphEntry kGlyphs[] =
    {
        {Icon::CheckCircle,
         [] {
    // The tick is cut out of the disc, so the background shows through it and one colour is
    // enough.
    return disc({12, 12}, 10).subtracted(polyline({{7, 12.3}, {10.5, 15.8}, {17, 9}}, 2.2));
         }},
        {Icon::Check,
         [] {
    return polyline({{5, 12.5}, {10, 17.5}, {19.5, 7}});
         }},
                 {Icon::ErrorOutline,
                  [] {
    return ring({12, 12}, 9).united(line({12, 7.5}, {12, 13})).united(disc({12, 16.5}, 1.2));
                  }},
    {Icon::InfoOutline,
     [] {
    // The mark is ErrorOutline's turned upside down, y becoming 24 - y: the bar from 7.5 to 13
    // lies here from 11 to 16.5, and the dot moves from 16.5 to 7.5.
    return ring({12, 12}, 9).united(line({12, 11}, {12, 16.5})).united(disc({12, 7.5}, 1.2));
     }},
    {Icon::CloudOff, [] { return slashed(cloud()); }},
    {Icon::KeyboardHide,
     [] {
    QPainterPath keys = stroke(roundedRect(QRectF(3, 3, 18, 11), 2));
    // Four keys, at x 6.5, 10.2, 13.9 and 17.6.
    for (int i = 0; i < 4; ++i)
        keys = keys.united(disc({6.5 + i * 3.7, 6.8}, 0.9));
    keys = keys.united(line({8, 10.5}, {16, 10.5}, 1.6));
    return keys.united(polyline({{8.5, 17.5}, {12, 21}, {15.5, 17.5}}));
     }},
    {Icon::Person,
     [] {
    return person({12, 8}, 1.0);
     }},
    {Icon::People,
     [] {
    QPainterPath backHead;
    backHead.arcMoveTo(QRectF(13, 4.5, 6, 6), 110);
    // Qt counts angles counterclockwise from three o'clock, and a negative sweep runs clockwise.
    // From 110 degrees over the top and down the right side this ends at 220, leaving 110 degrees
    // open on the left, where the front person's head is.
    backHead.arcTo(QRectF(13, 4.5, 6, 6), 110, -250);
    QPainterPath backShoulder;
    backShoulder.moveTo(17, 13.2);
    backShoulder.cubicTo(20, 13.6, 22, 15.8, 22, 18.4);
    return person({9, 8.5}, 0.9).united(stroke(backHead)).united(stroke(backShoulder));
     }},
    {Icon::Lock,
     [] {
    QPainterPath shackle;
    shackle.moveTo(8, 10.5);
    shackle.lineTo(8, 7.5);
    // The arc's circle has centre (12, 7) and radius 4. It starts at 180 degrees, the point (8,
    // 7), to which arcTo first draws a line from (8, 7.5), and goes clockwise over the top to (16,
    // 7).
    shackle.arcTo(QRectF(8, 3, 8, 8), 180, -180);
    shackle.lineTo(16, 10.5);
    return stroke(roundedRect(QRectF(5, 10.5, 14, 10.5), 2)).united(stroke(shackle)).united(disc({12, 15.7}, 1.4));
     }},
    {Icon::Key,
     [] {
    // The shaft lies on the line x + y = 23. Both teeth start on it, at (17, 6) and (14.5, 8.5);
    // move the shaft and they must move with it.
    return ring({7.5, 15.5}, 4)
        .united(line({10.5, 12.5}, {20, 3}))
        .united(line({17, 6}, {19.5, 8.5}))
        .united(line({14.5, 8.5}, {16.5, 10.5}));
     }},
    {Icon::Phone,
     [] {
    return stroke(roundedRect(QRectF(6.5, 2, 11, 20), 2.5)).united(line({10.5, 18.5}, {13.5, 18.5}, 1.6));
     }},
    {Icon::Shield,
     [] {
    QPainterPath s;
    s.moveTo(12, 2.5);
    s.lineTo(19.5, 5.5);
    s.lineTo(19.5, 11);
    s.cubicTo(19.5, 16, 16, 19.5, 12, 21.5);
    s.cubicTo(8, 19.5, 4.5, 16, 4.5, 11);
    s.lineTo(4.5, 5.5);
    s.closeSubpath();
    return stroke(s).united(polyline({{8.7, 12}, {11, 14.3}, {15.5, 9.8}}));
     }},
    {Icon::Visibility,
     [] {
    // The eye's ring covers radius 2 to 4, so a disc of 1.5 leaves a gap of half a unit between
    // them.
    return eye().united(disc({12, 12}, 1.5));
     }},
    {Icon::VisibilityOff, [] { return slashed(eye()); }},
    {Icon::BugReport,
     [] {
    // The radius of 5 is half the body's width, which rounds both ends fully. The legs and feelers
    // come in pairs mirrored at x 12: an end at 3.5 has its partner at 20.5.
    QPainterPath b = stroke(roundedRect(QRectF(7, 7.5, 10, 13.5), 5));
    b = b.united(line({7.5, 12.5}, {16.5, 12.5}, 1.6)).united(line({12, 12.5}, {12, 20.5}, 1.6));
    b = b.united(line({3.5, 10}, {7, 11})).united(line({20.5, 10}, {17, 11}));
    b = b.united(line({3.5, 15.5}, {7, 15.5})).united(line({20.5, 15.5}, {17, 15.5}));
    b = b.united(line({4.5, 20.5}, {7.5, 18.5})).united(line({19.5, 20.5}, {16.5, 18.5}));
    return b.united(line({9, 4}, {10, 7})).united(line({15, 4}, {14, 7}));
     }},
    {Icon::Pets,
     [] {
    QPainterPath pad;
    pad.moveTo(12, 12);
    pad.cubicTo(15.5, 12, 19, 16.5, 18.5, 19);
    pad.cubicTo(18, 21.5, 14.5, 20, 12, 20);
    pad.cubicTo(9.5, 20, 6, 21.5, 5.5, 19);
    pad.cubicTo(5, 16.5, 8.5, 12, 12, 12);
    // The toes can share one path because they do not overlap: the first ends at x 6.6 and the
    // second begins at 6.9. Overlapping ellipses would leave holes under the path's default
    // odd-even fill.
    QPainterPath toes;
    toes.addEllipse(QPointF(4.5, 10.5), 2.1, 2.6);
    toes.addEllipse(QPointF(9, 5.8), 2.1, 2.7);
    toes.addEllipse(QPointF(15, 5.8), 2.1, 2.7);
    toes.addEllipse(QPointF(19.5, 10.5), 2.1, 2.6);
    return pad.united(toes);
     }},
    {Icon::Close,
     [] {
    return line({6, 6}, {18, 18}).united(line({18, 6}, {6, 18}));
     }},
    {Icon::Add,
     [] {
    return line({12, 5}, {12, 19}).united(line({5, 12}, {19, 12}));
     }},
    {Icon::Search, [] { return magnifier(); }},
    {Icon::SearchOff,
     [] {
    return magnifier().united(line({8, 8.5}, {13, 12.5}, 1.8)).united(line({13, 8.5}, {8, 12.5}, 1.8));
     }},
    {Icon::Refresh,
     [] {
    QPainterPath arc;
    arc.arcMoveTo(QRectF(4.5, 4.5, 15, 15), 60);
    arc.arcTo(QRectF(4.5, 4.5, 15, 15), 60, 300);
    // This is where the arc begins: its circle has centre (12, 12) and radius 7.5, and 60 degrees
    // on it is about (15.75, 5.5). The sweep of 300 degrees ends at three o'clock, so the open
    // part is at the upper right, next to the arrow head.
    const QPointF tip(15.75, 5.5);
    return stroke(arc).united(polyline({{tip.x() - 4.5, tip.y() - 2.5}, tip, {tip.x() - 1.5, tip.y() + 4.5}}));
     }},
    {Icon::Edit,
     [] {
    QPainterPath pencil;
    pencil.moveTo(4, 20);
    pencil.lineTo(4.8, 16);
    pencil.lineTo(15.5, 5.3);
    pencil.lineTo(18.7, 8.5);
    pencil.lineTo(8, 19.2);
    pencil.closeSubpath();
    // The band's ends lie on the pencil's long edges, x + y = 20.8 and x + y = 27.2, so it spans
    // the shaft exactly. The last line stands clear of the tip as the eraser end.
    return stroke(pencil).united(line({13.5, 7.3}, {16.7, 10.5})).united(line({17.5, 3.3}, {20.7, 6.5}));
     }},
    {Icon::Delete,
     [] {
    // Left open at the top: the lid's line at y 6.5 covers 5.5 to 7.5 and so closes the sides,
    // which start at 7.
    QPainterPath can;
    can.moveTo(6, 7);
    can.lineTo(7, 20.5);
    can.lineTo(17, 20.5);
    can.lineTo(18, 7);
    return stroke(can)
        .united(line({4, 6.5}, {20, 6.5}))
        .united(polyline({{9.5, 6}, {9.5, 3.5}, {14.5, 3.5}, {14.5, 6}}))
        .united(line({10, 10.5}, {10, 16.5}, 1.6))
        .united(line({14, 10.5}, {14, 16.5}, 1.6));
     }},
    {Icon::ChevronRight,
     [] {
    return polyline({{9.5, 6}, {15.5, 12}, {9.5, 18}});
     }},
    {Icon::ChevronLeft,
     [] {
    // ChevronRight mirrored, x becoming 24 - x.
    return polyline({{14.5, 6}, {8.5, 12}, {14.5, 18}});
     }},
    {Icon::Schedule,
     [] {
    return ring({12, 12}, 9).united(polyline({{12, 7}, {12, 12}, {15.5, 14}}));
     }},
    {Icon::Repeat,
     [] {
    // The lower arrow is the upper one turned by 180 degrees, each point (x, y) becoming (24 - x,
    // 24 - y): (3, 11) turns into (21, 13). Change both halves together.
    return polyline({{3, 11}, {3, 9}, {6, 6}, {20, 6}})
        .united(polyline({{17, 2.5}, {20.5, 6}, {17, 9.5}}))
        .united(polyline({{21, 13}, {21, 15}, {18, 18}, {4, 18}}))
        .united(polyline({{7, 14.5}, {3.5, 18}, {7, 21.5}}));
     }},
    {Icon::ArrowDropDown,
     [] {
    QPainterPath tri;
    tri.moveTo(7, 10);
    tri.lineTo(17, 10);
    tri.lineTo(12, 15);
    tri.closeSubpath();
    return tri;
     }},
    {Icon::ArrowBack,
     [] {
    return line({20, 12}, {4.5, 12}).united(polyline({{11, 5.5}, {4.5, 12}, {11, 18.5}}));
     }},
    {Icon::Today,
     [] {
    return stroke(roundedRect(QRectF(3.5, 5, 17, 16), 2.5))
        .united(line({3.5, 10}, {20.5, 10}))
        .united(line({8, 3}, {8, 6.5}))
        .united(line({16, 3}, {16, 6.5}))
        .united(roundedRect(QRectF(7, 13, 4, 4), 0.8));
     }},
    {Icon::Wallet,
     [] {
    return stroke(roundedRect(QRectF(3, 6, 18, 14), 2.5))
        .united(stroke(roundedRect(QRectF(14, 10.5, 7, 5), 1.5)))
        .united(polyline({{5, 6}, {16, 3}, {17, 6}}))
        .united(disc({17, 13}, 1));
     }},
    {Icon::History,
     [] {
    QPainterPath arc;
    arc.arcMoveTo(QRectF(3.5, 3.5, 17, 17), 200);
    // Clockwise by 340 degrees from 200 ends at 220, which leaves 20 degrees open at the left, a
    // little below the centre. That is about 3 units along the circle, of which the two round caps
    // take 2.
    arc.arcTo(QRectF(3.5, 3.5, 17, 17), 200, -340);
    return stroke(arc)
        .united(polyline({{1.8, 8.8}, {4.2, 11.6}, {7.2, 9.6}}))
        .united(polyline({{12, 7.5}, {12, 12}, {15, 14}}));
     }},
    {Icon::Flame,
     [] {
    QPainterPath f;
    f.moveTo(12, 2.5);
    f.cubicTo(13, 6.5, 18.5, 9, 18.5, 14.5);
    f.cubicTo(18.5, 18.5, 15.5, 21.5, 12, 21.5);
    f.cubicTo(8.5, 21.5, 5.5, 18.5, 5.5, 14.5);
    f.cubicTo(5.5, 11.5, 7.5, 9.5, 8.5, 8);
    f.cubicTo(9, 10, 10, 11, 11, 11.5);
    f.cubicTo(10.5, 8, 11, 5, 12, 2.5);
    f.closeSubpath();
    // Returned without a stroke, so the flame paints as a solid shape.
    return f;
     }},
    {Icon::Bolt,
     [] {
    QPainterPath b;
    b.moveTo(13.5, 2);
    b.lineTo(5, 13.5);
    b.lineTo(11, 13.5);
    b.lineTo(10, 22);
    b.lineTo(19, 10);
    b.lineTo(13, 10);
    b.closeSubpath();
    return b;
     }},
    {Icon::Inbox,
     [] {
    return stroke(roundedRect(QRectF(3.5, 3.5, 17, 17), 2.5))
        .united(polyline({{3.5, 14}, {8.5, 14}, {9.5, 16.5}, {14.5, 16.5}, {15.5, 14}, {20.5, 14}}));
     }},
    {Icon::Bell,
     [] {
    QPainterPath b;
    b.moveTo(6, 17);
    b.lineTo(6, 11);
    b.cubicTo(6, 7.5, 8.5, 5, 12, 5);
    b.cubicTo(15.5, 5, 18, 7.5, 18, 11);
    b.lineTo(18, 17);
    return stroke(b).united(line({4, 17}, {20, 17})).united(disc({12, 20}, 1.8)).united(line({12, 2.5}, {12, 4.5}));
     }},
    {Icon::Block,
     [] {
    // The bar's ends lie about 8.8 from the centre, inside the ring's band of 8 to 10, so they do
    // not stick out of it.
    return ring({12, 12}, 9).united(line({5.8, 5.8}, {18.2, 18.2}));
     }},
    {Icon::Notes,
     [] {
    return line({4, 6}, {20, 6})
        .united(line({4, 10}, {20, 10}))
        .united(line({4, 14}, {20, 14}))
        .united(line({4, 18}, {14, 18}));
     }},
    {Icon::Handshake,
     [] {
    QPainterPath hands;
    hands.moveTo(5.5, 7.5);
    hands.lineTo(9.5, 6);
    hands.lineTo(12, 7.5);
    hands.lineTo(14.5, 6);
    hands.lineTo(18.5, 7.5);
    hands.lineTo(19, 12);
    hands.lineTo(13.2, 17.8);
    hands.cubicTo(12.5, 18.5, 11.5, 18.5, 10.8, 17.8);
    hands.lineTo(5, 12);
    hands.closeSubpath();
    return stroke(hands, 1.8)
        .united(line({2, 9.5}, {5.5, 7.5}, 1.8))
        .united(line({22, 9.5}, {18.5, 7.5}, 1.8))
        .united(line({8.5, 11.5}, {12, 15}, 1.6))
        .united(line({11, 9.5}, {14.5, 13}, 1.6));
     }},
    {Icon::Timer,
     [] {
    return ring({12, 13.5}, 7.5)
        .united(line({9.5, 2.5}, {14.5, 2.5}))
        .united(line({12, 13.5}, {12, 9}))
        .united(line({18.2, 5.8}, {19.6, 7.2}));
     }},
    {Icon::Flag,
     [] {
    // The banner is open on its left side, where the pole at x 5.5 closes it.
    QPainterPath banner;
    banner.moveTo(5.5, 4);
    banner.lineTo(19, 4);
    banner.lineTo(15.5, 8.75);
    banner.lineTo(19, 13.5);
    banner.lineTo(5.5, 13.5);
    return line({5.5, 3}, {5.5, 21}).united(stroke(banner));
     }},
    {Icon::Article,
     [] {
    return stroke(roundedRect(QRectF(4, 3, 16, 18), 2))
        .united(line({8, 8}, {16, 8}, 1.8))
        .united(line({8, 12}, {16, 12}, 1.8))
        .united(line({8, 16}, {13, 16}, 1.8));
     }},
    {Icon::Analytics,
     [] {
    return stroke(roundedRect(QRectF(3, 3, 18, 18), 2))
        .united(line({8, 16.5}, {8, 12}))
        .united(line({12, 16.5}, {12, 7.5}))
        .united(line({16, 16.5}, {16, 10.5}));
     }},
    {Icon::Sparkle,
     [] {
    // A four-pointed star. Each side is a curve with its control point at the centre, which pulls
    // it inwards: at radius 7.5 the middle of a side is 1.875 from the centre on both axes.
    auto star = [](QPointF c, qreal r) {
        QPainterPath s;
        s.moveTo(c.x(), c.y() - r);
        s.quadTo(c, QPointF(c.x() + r, c.y()));
        s.quadTo(c, QPointF(c.x(), c.y() + r));
        s.quadTo(c, QPointF(c.x() - r, c.y()));
        s.quadTo(c, QPointF(c.x(), c.y() - r));
        return s;
    };
    return star({9.5, 13.5}, 7.5).united(star({18, 5.5}, 3.5)).united(star({18.5, 17.5}, 2.5));
     }},
    {Icon::Globe,
     [] {
    QPainterPath meridian;
    // The narrow ellipse touches the ring at top and bottom. At y 7.5 and 16.5 the ring's middle
    // line is about 7.8 from the axis, so lines from x 5 to 19, with caps of 0.7, end inside its
    // stroke.
    meridian.addEllipse(QRectF(8, 3, 8, 18));
    return ring({12, 12}, 9)
        .united(stroke(meridian, 1.6))
        .united(line({3.5, 12}, {20.5, 12}, 1.6))
        .united(line({5, 7.5}, {19, 7.5}, 1.4))
        .united(line({5, 16.5}, {19, 16.5}, 1.4));
     }},
    {Icon::Psychology,
     [] {
    // The path is not closed: it starts at (7.5, 21) and ends at (15.5, 21), which leaves the neck
    // open at the bottom.
    QPainterPath head;
    head.moveTo(7.5, 21);
    head.lineTo(7.5, 16.5);
    head.cubicTo(5, 15, 4, 12.5, 4.3, 10);
    head.cubicTo(4.9, 5.5, 8.5, 3, 12.5, 3);
    head.cubicTo(16.8, 3, 19.8, 6.3, 19.8, 10.3);
    head.lineTo(21.3, 13.8);
    head.lineTo(19.6, 13.8);
    head.lineTo(19.6, 16.5);
    head.cubicTo(19.6, 17.6, 18.7, 18.5, 17.6, 18.5);
    head.lineTo(15.5, 18.5);
    head.lineTo(15.5, 21);
    return stroke(head).united(ring({12, 10}, 2.6, 1.6)).united(line({12, 12.6}, {12, 14.5}, 1.6));
     }},
    {Icon::Badge,
     [] {
    return stroke(roundedRect(QRectF(3.5, 7, 17, 14), 2.5))
        .united(stroke(roundedRect(QRectF(9.5, 3, 5, 6), 1.2), 1.6))
        .united(ring({8.8, 13.2}, 1.8, 1.6))
        .united(polyline({{5.8, 18.2}, {6.4, 16.8}, {11.2, 16.8}, {11.8, 18.2}}, 1.6))
        .united(line({14, 12.8}, {17.5, 12.8}, 1.6))
        .united(line({14, 16.2}, {17.5, 16.2}, 1.6));
     }},
    {Icon::FavoriteBorder,
     [] {
    // Drawn from the lower tip up the left side to the notch at (12, 6.8) and back down the right.
    // The right half mirrors the left, x becoming 24 - x.
    QPainterPath heart;
    heart.moveTo(12, 20);
    heart.cubicTo(5, 15, 2.5, 12, 2.5, 8.5);
    heart.cubicTo(2.5, 5.8, 4.6, 3.8, 7.2, 3.8);
    heart.cubicTo(9.2, 3.8, 11, 5, 12, 6.8);
    heart.cubicTo(13, 5, 14.8, 3.8, 16.8, 3.8);
    heart.cubicTo(19.4, 3.8, 21.5, 5.8, 21.5, 8.5);
    heart.cubicTo(21.5, 12, 19, 15, 12, 20);
    heart.closeSubpath();
    return stroke(heart);
     }},
    {Icon::GridView,
     [] {
    // The squares' edges are 3 units apart, from 10.5 to 13.5; each stroke takes 1 of that, which
    // leaves 1 clear.
    return stroke(roundedRect(QRectF(4, 4, 6.5, 6.5), 1.2))
        .united(stroke(roundedRect(QRectF(13.5, 4, 6.5, 6.5), 1.2)))
        .united(stroke(roundedRect(QRectF(4, 13.5, 6.5, 6.5), 1.2)))
        .united(stroke(roundedRect(QRectF(13.5, 13.5, 6.5, 6.5), 1.2)));
     }},
    {Icon::LightbulbOutline,
     [] {
    const QRectF globe(5.8, 3.2, 12.4, 12.4);
    QPainterPath bulb;
    bulb.arcMoveTo(globe, 235);
    // From 235 degrees clockwise by 290 ends at 305, so the globe is open for 70 degrees, evenly
    // about the bottom. The next three steps close that opening with the bulb's neck.
    bulb.arcTo(globe, 235, -290);
    bulb.lineTo(15, 17.2);
    bulb.lineTo(9, 17.2);
    bulb.closeSubpath();
    return stroke(bulb).united(line({9.5, 20.5}, {14.5, 20.5}));
     }},
    {Icon::CircleOutline,
     [] {
    return ring({12, 12}, 9);
     }},
    {Icon::Hub,
     [] {
    // The links run from edge to edge of the rings' middle lines: the top ring ends at 3.8 + 2 =
    // 5.8 and the centre one begins at 12.5 - 2.8 = 9.7. A changed radius or centre needs new link
    // ends.
    return ring({12, 12.5}, 2.8, 1.8)
        .united(ring({12, 3.8}, 2, 1.8))
        .united(ring({4.6, 18.8}, 2, 1.8))
        .united(ring({19.4, 18.8}, 2, 1.8))
        .united(line({12, 5.8}, {12, 9.7}, 1.8))
        .united(line({6.3, 17.4}, {9.7, 14.3}, 1.8))
        .united(line({17.7, 17.4}, {14.3, 14.3}, 1.8));
     }},
    {Icon::FileDownload,
     [] {
    return line({12, 4}, {12, 14.5})
        .united(polyline({{7.5, 10.5}, {12, 15}, {16.5, 10.5}}))
        .united(polyline({{5, 16}, {5, 19.5}, {19, 19.5}, {19, 16}}));
     }},
    {Icon::PhotoCamera,
     [] {
    QPainterPath body;
    body.moveTo(3.5, 8.5);
    body.lineTo(3.5, 18.5);
    body.quadTo(3.5, 20, 5, 20);
    body.lineTo(19, 20);
    body.quadTo(20.5, 20, 20.5, 18.5);
    body.lineTo(20.5, 8.5);
    body.quadTo(20.5, 7, 19, 7);
    body.lineTo(16, 7);
    body.lineTo(14.5, 4.5);
    body.lineTo(9.5, 4.5);
    body.lineTo(8, 7);
    body.lineTo(5, 7);
    body.quadTo(3.5, 7, 3.5, 8.5);
    body.closeSubpath();
    return stroke(body, 1.8).united(ring({12, 13.2}, 3.4, 1.8));
     }},
    {Icon::Upload,
     [] {
    return polyline({{4.5, 15}, {4.5, 19.5}, {19.5, 19.5}, {19.5, 15}})
        .united(line({12, 15.5}, {12, 4.5}))
        .united(polyline({{7.5, 9}, {12, 4.5}, {16.5, 9}}));
     }},
    {Icon::Business,
     [] {
    return stroke(roundedRect(QRectF(4, 3.5, 10, 17), 1.2))
        .united(stroke(roundedRect(QRectF(14, 9, 6, 11.5), 1.2)))
        .united(line({2.5, 20.5}, {21.5, 20.5}))
        .united(disc({7.5, 7.5}, 1))
        .united(disc({10.5, 7.5}, 1))
        .united(disc({7.5, 11.5}, 1))
        .united(disc({10.5, 11.5}, 1))
        .united(disc({7.5, 15.5}, 1))
        .united(disc({10.5, 15.5}, 1))
        .united(disc({17, 13}, 1))
        .united(disc({17, 16.5}, 1));
     }},
    {Icon::Work,
     [] {
    return stroke(roundedRect(QRectF(3, 7, 18, 13), 2))
        .united(stroke(roundedRect(QRectF(9, 3.5, 6, 3.5), 1)))
        .united(line({3, 12.5}, {21, 12.5}));
     }},
    {Icon::Star,
     [] {
    QPainterPath star;
    for (int i = 0; i < 10; ++i) {
        // Ten corners, 36 degrees apart, alternate between the outer radius 9 and the inner 3.9.
        // As y grows downwards, -90 degrees points up: corner 0 is (12, 3.8) and corner 1 about
        // (14.3, 9.6). The centre is at y 12.8 because the lower points reach only to about 20.1,
        // so the star looks centred on the grid.
        const qreal r = i % 2 == 0 ? 9.0 : 3.9;
        const qreal a = (-90.0 + 36.0 * i) * M_PI / 180.0;
        const QPointF pt(12 + r * std::cos(a), 12.8 + r * std::sin(a));
        if (i == 0)
            star.moveTo(pt);
        else
            star.lineTo(pt);
    }
    star.closeSubpath();
    return stroke(star, 1.8);
     }},
    {Icon::Label,
     [] {
    QPainterPath tag;
    tag.moveTo(3.5, 4.5);
    tag.lineTo(12, 4.5);
    tag.lineTo(20.5, 13);
    tag.lineTo(13, 20.5);
    tag.lineTo(3.5, 11);
    tag.closeSubpath();
    return stroke(tag, 1.8).united(disc({8, 9}, 1.5));
     }},
    {Icon::TaskAlt,
     [] {
    return ring({12, 12}, 8.5).united(polyline({{8, 12.2}, {11, 15}, {16.5, 9.2}}));
     }},
    {Icon::Receipt,
     [] {
    QPainterPath paper;
    paper.moveTo(5, 3);
    paper.lineTo(19, 3);
    paper.lineTo(19, 21);
    paper.lineTo(16.7, 19.5);
    paper.lineTo(14.3, 21);
    paper.lineTo(12, 19.5);
    paper.lineTo(9.7, 21);
    paper.lineTo(7.3, 19.5);
    paper.lineTo(5, 21);
    paper.closeSubpath();
    return stroke(paper, 1.8)
        .united(line({8.5, 8}, {15.5, 8}))
        .united(line({8.5, 12}, {15.5, 12}))
        .united(line({8.5, 16}, {12.5, 16}));
     }},
    {Icon::Link,
     [] {
    // Two capsules, their radius half their height of 7, that overlap from x 10.5 to 13.5. LinkOff
    // draws the same pair with a slash.
    return stroke(roundedRect(QRectF(2.5, 8.5, 11, 7), 3.5)).united(stroke(roundedRect(QRectF(10.5, 8.5, 11, 7), 3.5)));
     }},
    {Icon::Assistant,
     [] {
    QPainterPath star;
    star.moveTo(12, 6);
    star.quadTo(12, 10, 16, 10.5);
    star.quadTo(12, 11, 12, 15);
    star.quadTo(12, 11, 8, 10.5);
    star.quadTo(12, 10, 12, 6);
    // The star is added unstroked and so stays solid inside the outlined bubble.
    return stroke(bubble()).united(star);
     }},
    {Icon::Feedback,
     [] {
    return stroke(bubble()).united(line({12, 6.5}, {12, 11})).united(disc({12, 14}, 1.2));
     }},
    {Icon::Devices,
     [] {
    return stroke(roundedRect(QRectF(2.5, 4, 13, 10), 1.5))
        .united(line({5.5, 17.5}, {12.5, 17.5}))
        .united(line({9, 14}, {9, 17.5}, 1.6))
        .united(stroke(roundedRect(QRectF(16.5, 8, 5, 12), 1.2), 1.6));
     }},
    {Icon::PrivacyTip,
     [] {
    // The same outline as Shield's, written out again; a change to one has to be made to the other
    // to keep them alike.
    QPainterPath s;
    s.moveTo(12, 2.5);
    s.lineTo(19.5, 5.5);
    s.lineTo(19.5, 11);
    s.cubicTo(19.5, 16, 16, 19.5, 12, 21.5);
    s.cubicTo(8, 19.5, 4.5, 16, 4.5, 11);
    s.lineTo(4.5, 5.5);
    s.closeSubpath();
    return stroke(s).united(disc({12, 8}, 1.2)).united(line({12, 11}, {12, 16}));
     }},
    {Icon::Logout,
     [] {
    return polyline({{10, 4}, {5, 4}, {5, 20}, {10, 20}})
        .united(line({9.5, 12}, {20, 12}))
        .united(polyline({{16, 8}, {20, 12}, {16, 16}}));
     }},
    {Icon::WarningAmber,
     [] {
    QPainterPath tri;
    tri.moveTo(12, 3);
    tri.lineTo(22, 20.5);
    tri.lineTo(2, 20.5);
    tri.closeSubpath();
    return stroke(tri).united(line({12, 9.5}, {12, 14})).united(disc({12, 17.2}, 1.2));
     }},
    {Icon::Sms,
     [] {
    return stroke(bubble()).united(disc({8, 10.5}, 1.3)).united(disc({12, 10.5}, 1.3)).united(disc({16, 10.5}, 1.3));
     }},
    {Icon::Android,
     [] {
    QPainterPath head;
    head.moveTo(3, 18);
    // The upper half of an ellipse with centre (12, 18), 9 wide and 10 high from there: it runs
    // from (3, 18) over y 8 to (21, 18). The rectangle reaches down to y 28, off the grid, but
    // that half is not drawn.
    head.arcTo(QRectF(3, 8, 18, 20), 180, -180);
    head.closeSubpath();
    // The eyes are holes cut into the solid head.
    return head.subtracted(disc({8, 14}, 1.3))
        .subtracted(disc({16, 14}, 1.3))
        .united(line({7, 6.5}, {8.5, 9.5}, 1.5))
        .united(line({17, 6.5}, {15.5, 9.5}, 1.5));
     }},
    {Icon::Apple,
     [] {
    QPainterPath body;
    body.moveTo(12, 8);
    body.cubicTo(9, 6.5, 4, 7, 4, 13);
    body.cubicTo(4, 17.5, 7.5, 21.5, 9.5, 21.5);
    body.cubicTo(11, 21.5, 11, 20.8, 12, 20.8);
    body.cubicTo(13, 20.8, 13, 21.5, 14.5, 21.5);
    body.cubicTo(16.5, 21.5, 19.2, 18, 20, 15.5);
    body.cubicTo(17.5, 14.5, 16.8, 10.5, 19.3, 9);
    body.cubicTo(17.5, 6.8, 14.5, 6.7, 12, 8);
    body.closeSubpath();
    QPainterPath leaf;
    leaf.moveTo(12, 6.5);
    leaf.cubicTo(12, 4, 13.5, 2.5, 16, 2.3);
    leaf.cubicTo(16, 4.8, 14.5, 6.3, 12, 6.5);
    leaf.closeSubpath();
    return body.united(leaf);
     }},
    {Icon::DesktopWindows,
     [] {
    return stroke(roundedRect(QRectF(2.5, 3.5, 19, 13), 1.5))
        .united(line({12, 16.5}, {12, 20.5}))
        .united(line({7.5, 20.5}, {16.5, 20.5}));
     }},
    {Icon::LaptopMac,
     [] {
    return stroke(roundedRect(QRectF(4.5, 5, 15, 10.5), 1.5)).united(line({2, 19}, {22, 19}));
     }},
    {Icon::Computer,
     [] {
    return stroke(roundedRect(QRectF(4, 4.5, 16, 11), 1.5)).united(line({2, 19.5}, {22, 19.5}));
     }},
    {Icon::DeviceHub,
     [] {
    QPainterPath diamond;
    diamond.moveTo(12, 8.5);
    diamond.lineTo(15.5, 12);
    diamond.lineTo(12, 15.5);
    diamond.lineTo(8.5, 12);
    diamond.closeSubpath();
    return stroke(diamond, 1.8)
        .united(line({12, 8.5}, {12, 5.5}, 1.8))
        .united(line({9.5, 14.5}, {6, 17.5}, 1.8))
        .united(line({14.5, 14.5}, {18, 17.5}, 1.8))
        .united(ring({12, 3.8}, 1.9, 1.6))
        .united(ring({4.8, 18.8}, 1.9, 1.6))
        .united(ring({19.2, 18.8}, 1.9, 1.6));
     }},
    {Icon::TrendingUp,
     [] {
    return polyline({{3, 17}, {9, 11}, {13, 15}, {20.5, 7.5}}).united(polyline({{15, 7}, {21, 7}, {21, 13}}));
     }},
    {Icon::TrendingDown,
     [] {
    // TrendingUp turned upside down, y becoming 24 - y.
    return polyline({{3, 7}, {9, 13}, {13, 9}, {20.5, 16.5}}).united(polyline({{15, 17}, {21, 17}, {21, 11}}));
     }},
    {Icon::Chat,
     [] {
    // This local path hides the bubble() helper inside the builder; its corners are square and its
    // tail drops from the left edge.
    QPainterPath bubble;
    bubble.moveTo(4, 4.5);
    bubble.lineTo(20, 4.5);
    bubble.lineTo(20, 16);
    bubble.lineTo(8, 16);
    bubble.lineTo(4, 20);
    bubble.closeSubpath();
    return stroke(bubble, 1.8).united(line({8, 8.5}, {16, 8.5}, 1.6)).united(line({8, 12}, {13.5, 12}, 1.6));
     }},
    {Icon::Cake,
     [] {
    return stroke(roundedRect(QRectF(4, 12, 16, 8.5), 1.5), 1.8)
        .united(line({4, 15.5}, {20, 15.5}, 1.6))
        .united(line({12, 8}, {12, 12}, 1.8))
        .united(disc({12, 5}, 1.6));
     }},
    {Icon::PersonAdd,
     [] {
    return person({9.5, 8}, 1.0).united(line({16, 10}, {22, 10})).united(line({19, 7}, {19, 13}));
     }},
    {Icon::EventBusy,
     [] {
    // The frame, the header line and the two hooks are the same as Today's; a cross takes the
    // place of the day block.
    return stroke(roundedRect(QRectF(3.5, 5, 17, 16), 2.5))
        .united(line({3.5, 10}, {20.5, 10}))
        .united(line({8, 3}, {8, 6.5}))
        .united(line({16, 3}, {16, 6.5}))
        .united(line({9.5, 12.5}, {14.5, 17.5}, 1.6))
        .united(line({14.5, 12.5}, {9.5, 17.5}, 1.6));
     }},
    {Icon::AccountTree,
     [] {
    // The elbow starts at (12, 6), halfway along the link between the upper boxes, and ends at the
    // lower box's left edge.
    return stroke(roundedRect(QRectF(2.5, 3.5, 7, 5), 1), 1.6)
        .united(stroke(roundedRect(QRectF(14.5, 3.5, 7, 5), 1), 1.6))
        .united(stroke(roundedRect(QRectF(14.5, 15.5, 7, 5), 1), 1.6))
        .united(line({9.5, 6}, {14.5, 6}, 1.6))
        .united(polyline({{12, 6}, {12, 18}, {14.5, 18}}, 1.6));
     }},
    {Icon::LinkOff,
     [] {
    return slashed(
        stroke(roundedRect(QRectF(2.5, 8.5, 11, 7), 3.5)).united(stroke(roundedRect(QRectF(10.5, 8.5, 11, 7), 3.5))));
     }},
    {Icon::ContactPhone,
     [] {
    return stroke(roundedRect(QRectF(2, 4.5, 20, 15), 2), 1.8)
        .united(ring({8, 10}, 2, 1.6))
        .united(line({5, 16}, {11, 16}, 1.6))
        .united(line({15, 9}, {19, 9}, 1.6))
        .united(line({15, 12.5}, {19, 12.5}, 1.6));
     }},
    {Icon::Call,
     [] {
    QPainterPath receiver;
    receiver.moveTo(6.5, 3.5);
    receiver.lineTo(9.5, 3.5);
    receiver.lineTo(10.5, 8);
    receiver.lineTo(8.5, 10);
    receiver.cubicTo(9.5, 12.5, 11.5, 14.5, 14, 15.5);
    receiver.lineTo(16, 13.5);
    receiver.lineTo(20.5, 14.5);
    receiver.lineTo(20.5, 17.5);
    receiver.cubicTo(20.5, 19, 19.5, 20.5, 18, 20.5);
    receiver.cubicTo(10, 20, 4, 14, 3.5, 6);
    receiver.cubicTo(3.5, 4.5, 5, 3.5, 6.5, 3.5);
    receiver.closeSubpath();
    return stroke(receiver, 1.8);
     }},
    {Icon::Email,
     [] {
    return stroke(roundedRect(QRectF(2.5, 5, 19, 14), 2), 1.8).united(polyline({{3, 6}, {12, 13}, {21, 6}}, 1.8));
     }},
    {Icon::Forum,
     [] {
    QPainterPath back;
    back.moveTo(3, 3.5);
    back.lineTo(15, 3.5);
    back.lineTo(15, 12);
    back.lineTo(6.5, 12);
    back.lineTo(3, 15);
    back.closeSubpath();
    // Left open between (8, 15) and (18, 8), so the front bubble's line does not run across the
    // back one.
    QPainterPath front;
    front.moveTo(18, 8);
    front.lineTo(21, 8);
    front.lineTo(21, 20.5);
    front.lineTo(17.5, 17.5);
    front.lineTo(8, 17.5);
    front.lineTo(8, 15);
    return stroke(back, 1.8).united(stroke(front, 1.8));
     }},
    {Icon::LocationOn,
     [] {
    QPainterPath pin;
    pin.moveTo(12, 21.5);
    pin.cubicTo(7, 15.5, 5, 12.5, 5, 9.5);
    pin.cubicTo(5, 5.5, 8, 2.5, 12, 2.5);
    pin.cubicTo(16, 2.5, 19, 5.5, 19, 9.5);
    pin.cubicTo(19, 12.5, 17, 15.5, 12, 21.5);
    pin.closeSubpath();
    return stroke(pin, 1.8).united(ring({12, 9.5}, 2.4, 1.6));
     }},
    {Icon::ContactPage,
     [] {
    QPainterPath page;
    page.moveTo(5, 2.5);
    page.lineTo(14.5, 2.5);
    page.lineTo(19, 7);
    page.lineTo(19, 21.5);
    page.lineTo(5, 21.5);
    page.closeSubpath();
    return stroke(page, 1.8).united(ring({12, 11}, 2.2, 1.6)).united(line({8.5, 17.5}, {15.5, 17.5}, 1.8));
     }},
    {Icon::WavingHand,
     [] {
    return stroke(roundedRect(QRectF(7, 9, 9, 12), 4), 1.8)
        .united(line({8.5, 10}, {8.5, 5}, 1.8))
        .united(line({11.5, 9}, {11.5, 3.5}, 1.8))
        .united(line({14.5, 9.5}, {14.5, 5}, 1.8))
        .united(line({16, 15}, {19, 11}, 1.8))
        .united(line({3, 8}, {4.5, 10.5}, 1.6))
        .united(line({19.5, 3.5}, {21, 6}, 1.6));
     }},
    {Icon::Checklist,
     [] {
    return polyline({{3, 7}, {5, 9}, {8.5, 5}}, 1.8)
        .united(polyline({{3, 16}, {5, 18}, {8.5, 14}}, 1.8))
        .united(line({11.5, 7}, {21, 7}))
        .united(line({11.5, 16}, {21, 16}));
     }},
    {Icon::SwapHoriz,
     [] {
    // The lower arrow is the upper one turned by 180 degrees about the grid's centre.
    return line({4, 8.5}, {19, 8.5})
        .united(polyline({{15.5, 5}, {19, 8.5}, {15.5, 12}}))
        .united(line({20, 15.5}, {5, 15.5}))
        .united(polyline({{8.5, 12}, {5, 15.5}, {8.5, 19}}));
     }},
    {Icon::FilterList,
     [] {
    return line({3, 7}, {21, 7}).united(line({6, 12}, {18, 12})).united(line({10, 17}, {14, 17}));
     }},
    };

QPainterPath pathFor(Icon icon)
{
    // Built once each: uniting strokes costs far more than painting the glyph,
    // and cards and rows ask for theirs on every frame.
    static QHash<Icon, QPainterPath> built;
    const auto known = built.constFind(icon);
    if (known != built.cend())
        return *known;
    // Reached once per icon that has an entry. The path is returned by value, so it stays valid
    // when a later insert moves the hash's contents.
    for (const GlyphEntry &entry : kGlyphs) {
        if (entry.icon == icon)
            return *built.insert(icon, entry.build());
    }
    // Nothing is stored for an icon without an entry, so the table is searched again at each call.
    return {};
}

// Draws one path in one colour for QIcon. pixmap() calls scaledPixmap(), which calls paint(), so
// the look is decided in paint() alone. The on/off state is ignored, and of the modes just
// Disabled changes anything.
class GlyphEngine : public QIconEngine {
public:
    GlyphEngine(QPainterPath path, QColor color) : _path(std::move(path)), _color(std::move(color)) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        QColor c = _color;
        // Scales the colour's own alpha: 1.0 becomes 0.38 and 0.5 becomes 0.19.
        if (mode == QIcon::Disabled)
            c.setAlphaF(c.alphaF() * 0.38);
        const qreal side = qMin(rect.width(), rect.height());
        // The painter belongs to the caller, so its transform and hints are put back at the end.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // Centres the largest square that fits: in a 30 x 20 rectangle the side is 20 and the
        // glyph moves 5 to the right. The move comes before the scaling, or the offset would be
        // scaled too.
        painter->translate(rect.x() + (rect.width() - side) / 2.0, rect.y() + (rect.height() - side) / 2.0);
        painter->scale(side / 24.0, side / 24.0);
        painter->fillPath(_path, c);
        painter->restore();
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        // Size 24 at scale 2 gives 48 x 48 pixels. A new pixmap's contents are undefined, hence
        // the clear fill.
        QPixmap pm(size * scale);
        pm.fill(Qt::transparent);
        {
            // The inner block ends the painter before the pixmap is changed again and returned.
            QPainter p(&pm);
            paint(&p, QRect(QPoint(0, 0), pm.size()), mode, state);
        }
        // Set after painting. With the ratio already at 2, the painter would double the 48-unit
        // rectangle and most of the glyph would fall outside.
        pm.setDevicePixelRatio(scale);
        return pm;
    }

    // A vector path can be drawn at any size, so the size asked for is the one given.
    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override { return size; }
    QIconEngine *clone() const override { return new GlyphEngine(_path, _color); }
    QString key() const override { return QStringLiteral("quillmoss-glyph"); }

private:
    QPainterPath _path;
    QColor _color;
};

}  // namespace

QIcon glyph(Icon which)
{
    // Black is only a mask here; tinted() repaints it.
    return icon(which, palette::black);
}

QIcon icon(Icon which, const QColor &color)
{
    // QIcon takes ownership of the engine.
    return QIcon(new GlyphEngine(pathFor(which), color));
}

QPixmap tinted(const QIcon &source, const QColor &color, int px, qreal devicePixelRatio)
{
    // 16 at ratio 1.25 gives 20 pixels. The lower bound of 1 keeps a zero size from giving a null
    // pixmap, on which a painter cannot start.
    const int device = qMax(1, qRound(px * devicePixelRatio));
    QPixmap pm(device, device);
    pm.fill(Qt::transparent);
    // A null icon gives a clear pixmap of the right size.
    if (!source.isNull()) {
        QPainter p(&pm);
        source.paint(&p, QRect(0, 0, device, device));
        // SourceIn writes the new colour weighted by the alpha already there: clear pixels stay
        // clear and soft edges stay soft, while the icon's own colours are lost. The icon must
        // therefore be painted first.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(pm.rect(), color);
    }
    pm.setDevicePixelRatio(devicePixelRatio);
    return pm;
}

}  // namespace icons
