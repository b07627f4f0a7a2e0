/*
 * Paints the relationship graph and turns mouse input into panning, zooming and taps. setGraph()
 * prepares texts and colours in the order of the graph's nodes and edges, and paintEvent() reads
 * them by the same index, so a graph whose nodes or edges change must be set again. A graph point
 * g appears in the widget at g * _scale + _offset; painting, toGraph() and setScale() all rely on
 * that one mapping.
 */
#include "widgets/relation_graph_view.h"

#include "utils/person_visuals.h"
#include "utils/relation_types.h"
#include "widgets/theme/theme.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr qreal kBigRadius = 38;
constexpr qreal kSmallRadius = 26;
constexpr qreal kRing = 2.5;
constexpr qreal kArrow = 8;
constexpr int kTapSlop = 6;

// The values index _discs, so they must stay within its three entries.
enum DiscKind { MeDisc = 0, CenterDisc = 1, OtherDisc = 2 };

int kindOf(const GraphNode &node)
{
    // A node that is both "me" and the centre is drawn as "me".
    return node.isMe ? MeDisc : node.isCenter ? CenterDisc : OtherDisc;
}

qreal radiusOf(int kind)
{
    return kind == OtherDisc ? kSmallRadius : kBigRadius;
}

QColor otherColor()
{
    return QColor::fromRgba(kRelationEdgeColors.value(QStringLiteral("other")).value_or(0xFF607D8B));
}

QColor withAlpha(QColor c, qreal alpha)
{
    c.setAlphaF(std::clamp(alpha, 0.0, 1.0));
    return c;
}

QStaticText staticText(const QString &text, const QFont &font)
{
    QStaticText s(text);
    // Keeps a name that contains markup characters from being laid out as rich text.
    s.setTextFormat(Qt::PlainText);
    s.setPerformanceHint(QStaticText::AggressiveCaching);
    s.prepare(QTransform(), font);
    return s;
}

QFont labelFont()
{
    return theme::font(9);
}
QFont initialFont()
{
    return theme::font(20, QFont::Bold);
}
QFont nameFont()
{
    return theme::font(9, QFont::Medium);
}
QFont discFont()
{
    return theme::font(11, QFont::Bold);
}

}  // namespace

RelationGraphView::RelationGraphView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("relationGraphView"));
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setMouseTracking(false);
}

void RelationGraphView::setGraph(const PersonGraph *graph)
{
    _graph = graph;
    rebuildTexts();
    update();
}

void RelationGraphView::setProgress(qreal progress)
{
    if (progress == _progress)
        return;
    _progress = progress;
    update();
}

void RelationGraphView::rebuildTexts()
{
    // Cleared before the null check, so that no texts of an earlier graph remain once the graph is
    // taken away.
    _nodeTexts.clear();
    _edgeTexts.clear();
    _edgeColors.clear();
    if (!_graph)
        return;
    const QFont label = labelFont();
    const QFont initial = initialFont();
    const QFont name = nameFont();
    const QFont small = discFont();
    _nodeTexts.reserve(_graph->nodes.size());
    for (const GraphNode &node : _graph->nodes) {
        NodeText t;
        if (node.isMe || node.isCenter) {
            t.main = staticText(node.isMe ? QStringLiteral("我") : initialsOf(node.name), initial);
            t.name = staticText(node.name, name);
        } else {
            t.main = staticText(PersonGraphs::discText(node.name), small);
        }
        // Appended for every node, with an empty name for the small discs, so that the index still
        // matches the node's.
        _nodeTexts.append(t);
    }
    const QColor fallback = otherColor();
    _edgeTexts.reserve(_graph->edges.size());
    for (const GraphEdge &edge : _graph->edges) {
        _edgeTexts.append(staticText(PersonGraphs::edgeText(edge), label));
        const std::optional<QRgb> c = kRelationEdgeColors.value(edge.type);
        _edgeColors.append(c ? QColor::fromRgba(*c) : fallback);
    }
}

// Returns the disc for this kind, drawn on first use. A new device scale empties all three
// entries, because discs drawn for another zoom would be resampled. The reference points into the
// cache, so a later call with another scale changes what it refers to.
const QPixmap &RelationGraphView::disc(int kind, qreal deviceScale)
{
    if (deviceScale != _discScale) {
        _discScale = deviceScale;
        for (QPixmap &p : _discs)
            p = QPixmap();
    }
    QPixmap &pm = _discs[kind];
    if (!pm.isNull())
        return pm;
    const qreal r = radiusOf(kind);
    // The extra 8 leaves 4 units on each side for the shadow, which reaches 2 units down, and the
    // outer half of the ring. A radius of 38 gives a side of 84, or 126 pixels at a device scale
    // of 1.5. paintEvent() centres the disc with the same formula, so both must change together.
    const qreal side = 2 * r + 8;
    pm = QPixmap(QSize(int(std::ceil(side * deviceScale)), int(std::ceil(side * deviceScale))));
    // Lets the drawing below use graph units whatever the pixel size.
    pm.setDevicePixelRatio(deviceScale);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c(side / 2, side / 2);
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(theme::palette::black.color(), 0.1));
    p.drawEllipse(c + QPointF(1, 2), r, r);
    const QColor fill = kind == MeDisc       ? theme::palette::primary.color()
                        : kind == CenterDisc ? theme::palette::graphCenter.color()
                                             : withAlpha(otherColor(), 0.5);
    p.setBrush(fill);
    p.drawEllipse(c, r, r);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(theme::palette::onPrimary.color(), kRing));
    p.drawEllipse(c, r, r);
    return pm;
}

void RelationGraphView::setCanvasSize(const QSizeF &size)
{
    _canvas = size;
    update();
}

QPointF RelationGraphView::canvasCentre() const
{
    // An unset or empty canvas falls back to the widget's size; the qualified call names the
    // widget's size().
    const QSizeF area = _canvas.isValid() && !_canvas.isEmpty() ? _canvas : QSizeF(QWidget::size());
    return QPointF(area.width() / 2.0, area.height() / 2.0);
}

QPointF RelationGraphView::animatedPosition(int node) const
{
    const QPointF c = canvasCentre();
    if (!_graph || _progress <= 0)
        return c;
    // With the centre at (200, 150) and a node at (300, 150), a progress of 0.25 gives (225, 150).
    return c + (_graph->nodePosition(node) - c) * _progress;
}

void RelationGraphView::paintEvent(QPaintEvent *)
{
    if (!_graph)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Translating before scaling leaves the offset in widget pixels, as toGraph() expects.
    p.translate(_offset);
    p.scale(_scale, _scale);

    const qreal t = _progress;
    const QPointF c = canvasCentre();
    const qsizetype slotCount = _graph->positions.size();
    QVector<QPointF> at(slotCount);
    for (qsizetype s = 0; s < slotCount; ++s)
        at[s] = t > 0 ? c + (_graph->positions[s] - c) * t : c;
    // The radius each slot is drawn with (its first node's).
    QVector<qreal> slotRadius(slotCount, 0);
    // Runs backwards so that the first node of a shared slot writes last and its radius stays.
    for (qsizetype i = _graph->nodes.size() - 1; i >= 0; --i)
        slotRadius[_graph->nodeSlot[i]] = radiusOf(kindOf(_graph->nodes[i]));

    // Edges: lines, then labels in the second half, then arrowheads on the rim.
    const qsizetype edgeCount = _graph->edges.size();
    for (qsizetype e = 0; e < edgeCount; ++e) {
        const auto [from, to] = _graph->edgeSlots[e];
        // A negative slot means an end without a position; it must be skipped before indexing.
        if (from < 0 || to < 0)
            continue;
        p.setPen(QPen(withAlpha(_edgeColors[e], 0.5), 1.5));
        p.drawLine(at[from], at[to]);
    }
    if (t > 0.5) {
        // Labels fade in over the second half: at t = 0.75 the alpha is 0.5.
        const qreal alpha = (t - 0.5) * 2;
        for (qsizetype e = 0; e < edgeCount; ++e) {
            const auto [from, to] = _graph->edgeSlots[e];
            if (from < 0 || to < 0)
                continue;
            const QPointF mid = (at[from] + at[to]) / 2;
            const QStaticText &text = _edgeTexts[e];
            p.setPen(withAlpha(_edgeColors[e], alpha));
            p.drawStaticText(QPointF(mid.x() - text.size().width() / 2, mid.y() - 8), text);
        }
    }
    p.setPen(Qt::NoPen);
    for (qsizetype e = 0; e < edgeCount; ++e) {
        if (!_graph->edges[e].directed)
            continue;
        const auto [from, to] = _graph->edgeSlots[e];
        if (from < 0 || to < 0)
            continue;
        const QPointF a = at[from];
        const QPointF b = at[to];
        const qreal theta = std::atan2(b.y() - a.y(), b.x() - a.x());
        // The tip on the end node's rim, so the disc does not hide it.
        const qreal rim = slotRadius[to] + kRing / 2;
        // Steps back from the end node's centre along the line: for a small disc by 26 + 1.25 =
        // 27.25 units. The two other corners lie 8 units behind the tip, 30 degrees to either side
        // of the line.
        const QPointF tip = b - rim * QPointF(std::cos(theta), std::sin(theta));
        constexpr qreal wing = std::numbers::pi / 6;
        const QPointF corners[3] = {
            tip - kArrow * QPointF(std::cos(theta - wing), std::sin(theta - wing)),
            tip,
            tip - kArrow * QPointF(std::cos(theta + wing), std::sin(theta + wing)),
        };
        p.setBrush(withAlpha(_edgeColors[e], 0.6));
        p.drawPolygon(corners, 3);
    }

    // Nodes: a prepared disc, then the text.
    const qreal deviceScale = devicePixelRatioF() * _scale;
    const QColor white = theme::palette::onPrimary.color();
    const QColor nameWhite = withAlpha(white, 0.9);
    for (qsizetype i = 0; i < _graph->nodes.size(); ++i) {
        const GraphNode &node = _graph->nodes[i];
        const int kind = kindOf(node);
        const qreal r = radiusOf(kind);
        const QPointF pos = at[_graph->nodeSlot[i]];
        // The disc was rendered for display ratio times zoom, so its pixels match the screen's
        // although the painter is scaled.
        const QPixmap &pm = disc(kind, deviceScale);
        const qreal side = 2 * r + 8;
        p.drawPixmap(QPointF(pos.x() - side / 2, pos.y() - side / 2), pm);
        const NodeText &text = _nodeTexts[i];
        const QSizeF main = text.main.size();
        p.setPen(white);
        if (kind == OtherDisc) {
            p.drawStaticText(QPointF(pos.x() - main.width() / 2, pos.y() - main.height() / 2), text.main);
        } else {
            // The large discs hold two lines: the initial ends 2 units above the middle and the
            // name starts 4 below it.
            p.drawStaticText(QPointF(pos.x() - main.width() / 2, pos.y() - main.height() - 2), text.main);
            p.setPen(nameWhite);
            p.drawStaticText(QPointF(pos.x() - text.name.size().width() / 2, pos.y() + 4), text.name);
        }
    }
}

QPointF RelationGraphView::toGraph(const QPointF &widgetPoint) const
{
    // The division relies on _scale never being zero, which the clamp in setScale() ensures.
    return (widgetPoint - _offset) / _scale;
}

void RelationGraphView::setScale(qreal scale, const QPointF &anchor)
{
    const qreal next = std::clamp(scale, kMinScale, kMaxScale);
    // Must be taken before _scale changes: the offset is then chosen so that this point stays
    // under the anchor. Going from scale 1 to 2 at (100, 100) with no offset gives an offset of
    // (-100, -100).
    const QPointF graphPoint = toGraph(anchor);
    _scale = next;
    _offset = anchor - graphPoint * _scale;
    update();
}

void RelationGraphView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    _pressed = true;
    _panning = false;
    _pressAt = event->position();
    _pressOffset = _offset;
}

void RelationGraphView::mouseMoveEvent(QMouseEvent *event)
{
    if (!_pressed)
        return;
    const QPointF moved = event->position() - _pressAt;
    // Once past the slop the press remains a pan until release, so returning to the start does not
    // make it a tap.
    if (!_panning && moved.manhattanLength() > kTapSlop)
        _panning = true;
    if (_panning) {
        // Measured from the offset at the press, so moves do not accumulate error.
        _offset = _pressOffset + moved;
        update();
    }
}

void RelationGraphView::mouseReleaseEvent(QMouseEvent *event)
{
    if (!_pressed || event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    _pressed = false;
    if (!_panning)
        Q_EMIT tapped(toGraph(event->position()));
    _panning = false;
}

void RelationGraphView::wheelEvent(QWheelEvent *event)
{
    const qreal steps = event->angleDelta().y() / 120.0;
    if (steps == 0)
        return;
    // A usual wheel notch is 120, so two notches up zoom by 1.15 * 1.15 = 1.3225 and two down undo
    // it, within the limits.
    setScale(_scale * std::pow(1.15, steps), event->position());
    event->accept();
}
