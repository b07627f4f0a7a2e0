/*
 * Draws a graph of people as discs joined by coloured lines, and lets the user pan, zoom and tap
 * it. Setting a graph derives texts, colour groups and radii whose indexes follow the graph's own
 * lists, and each paint reads them together with freshly computed slot positions. Painting goes
 * from lines through labels and arrowheads to nodes, so later layers cover earlier ones. Labels
 * and nodes are kept as pixmaps for the current zoom and dropped when the zoom or the graph
 * changes. Mouse and wheel input changes only the offset and scale that link widget and graph
 * coordinates.
 */
#include "screens/people/relation_graph_view.h"

#include "models/person_visuals.h"
#include "models/relation_types.h"
#include "screens/people/people_styles.h"
#include "widgets/line_raster.h"
#include "widgets/theme/theme.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

namespace {

const theme::RelationGraphViewStyle &kSt = st::relationGraphView;
// Stamps of labels and nodes kept per zoom, in bytes of pixels.
constexpr qint64 kStampBudget = 24 * 1024 * 1024;
// Compared with the Manhattan length of a drag: a move of (3, 3) gives 6 and is still a tap, (4,
// 3) gives 7 and pans.
constexpr int kTapSlop = 6;

// The values index the disc pixmaps and are part of the stamp keys of nodes.
enum DiscKind { MeDisc = 0, CenterDisc = 1, OtherDisc = 2 };

int kindOf(const GraphNode &node)
{
    // A node that is both "me" and the centre counts as "me".
    return node.isMe ? MeDisc : node.isCenter ? CenterDisc : OtherDisc;
}

qreal radiusOf(int kind)
{
    return kind == OtherDisc ? kSt.smallRadius : kSt.bigRadius;
}

QColor otherColor()
{
    return QColor::fromRgba(kRelationEdgeColors.value(QStringLiteral("other")).value_or(palette::relationOther.argb));
}

QColor withAlpha(QColor c, qreal alpha)
{
    // The given alpha replaces the colour's own instead of multiplying it.
    c.setAlphaF(std::clamp(alpha, 0.0, 1.0));
    return c;
}

QStaticText staticText(const QString &text, const QFont &font)
{
    QStaticText s(text);
    // Plain text keeps a name containing markup from being read as rich text. Preparing with the
    // font lays the text out, so size() measures it in that font.
    s.setTextFormat(Qt::PlainText);
    s.setPerformanceHint(QStaticText::AggressiveCaching);
    s.prepare(QTransform(), font);
    return s;
}

QFont labelFont()
{
    return theme::font(kSt.label);
}
QFont initialFont()
{
    return theme::font(kSt.initial);
}
QFont nameFont()
{
    return theme::font(kSt.name);
}
QFont discFont()
{
    return theme::font(kSt.disc);
}

// The side of a disc's square: the disc and room for its shadow.
qreal discSide(qreal radius)
{
    return 2 * (radius + kSt.discMargin);
}

// A prepared text drawn into a stamp. Static texts keep the resolution of the
// device they were prepared for and come out scaled on one of another, so the
// stamp lays the text out again (once per zoom) for itself.
void stampText(QPainter &p, const QPointF &topLeft, const QStaticText &text, const QSizeF &size, const QFont &font)
{
    p.setFont(font);
    p.drawText(QRectF(topLeft, size), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text.text());
}

// Switches the painter between the graph's transform and device pixels (at a
// stamp's opacity) only when the next drawing needs the other, not around
// every stamp: the state each drawing meets is the same, and the painter's
// state changes are what a frame of many stamps spent its time on.
class StampMode {
public:
    // The transform is captured here, so pan and zoom must already be set on the painter. The
    // destructor puts it back, which leaves the next pass in graph coordinates.
    StampMode(QPainter &p, qreal opacity) : _p(p), _world(p.worldTransform()), _opacity(opacity) {}
    ~StampMode() { graph(); }
    const QTransform &world() const { return _world; }
    void device()
    {
        if (_device)
            return;
        _device = true;
        _p.resetTransform();
        // The opacity applies to stamps only. In graph mode it is 1, and a fade has to come from
        // the pen's alpha.
        _p.setOpacity(_opacity);
    }
    void graph()
    {
        if (!_device)
            return;
        _device = false;
        _p.setOpacity(1.0);
        _p.setWorldTransform(_world);
    }

private:
    QPainter &_p;
    const QTransform _world;
    const qreal _opacity;
    bool _device = false;
};

}  // namespace

RelationGraphView::RelationGraphView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("relationGraphView"));
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    // Without tracking, move events arrive only while a button is held.
    setMouseTracking(false);
}

void RelationGraphView::setGraph(const PersonGraph *graph)
{
    // Only the pointer is kept, so the graph must stay alive while the view uses it; null empties
    // the view. After a change to the graph this must be called again, because the derived lists
    // are matched to it by index.
    _graph = graph;
    rebuildTexts();
    clearStamps();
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
    _nodeTexts.clear();
    _edgeTexts.clear();
    _colors.clear();
    _edgesByColor.clear();
    _slotRadius.clear();
    if (!_graph)
        return;
    // The radius each slot is drawn with (its first node's).
    _slotRadius.fill(0, _graph->positions.size());
    // Walking backwards lets the first node of a slot write last. If nodes 0 and 3 share a slot, 3
    // sets the radius and 0 then overwrites it.
    for (qsizetype i = _graph->nodes.size() - 1; i >= 0; --i)
        _slotRadius[_graph->nodeSlot[i]] = radiusOf(kindOf(_graph->nodes[i]));
    const QFont label = labelFont();
    const QFont initial = initialFont();
    const QFont name = nameFont();
    const QFont small = discFont();
    _nodeTexts.reserve(_graph->nodes.size());
    for (const GraphNode &node : _graph->nodes) {
        NodeText t;
        // Only these two kinds have a name below the initial. For other nodes the name text stays
        // empty and is not drawn.
        if (node.isMe || node.isCenter) {
            t.main = staticText(node.isMe ? QStringLiteral("我") : initialsOf(node.name), initial);
            t.name = staticText(node.name, name);
        } else {
            t.main = staticText(PersonGraphs::discText(node.name), small);
        }
        t.mainSize = t.main.size();
        t.nameSize = t.name.size();
        _nodeTexts.append(t);
    }
    const QColor fallback = otherColor();
    _edgeTexts.reserve(_graph->edges.size());
    for (const GraphEdge &edge : _graph->edges) {
        const QStaticText text = staticText(PersonGraphs::edgeText(edge), label);
        _edgeTexts.append(EdgeText{text, text.size()});
        const std::optional<QRgb> c = kRelationEdgeColors.value(edge.kind);
        const QColor color = c ? QColor::fromRgba(*c) : fallback;
        // Edges are grouped by colour, not by kind, so kinds with equal colours share a group.
        // Edges coloured red, blue, red give the colours [red, blue] and the groups [[0, 2], [1]].
        qsizetype group = _colors.indexOf(color);
        if (group < 0) {
            group = _colors.size();
            _colors.append(color);
            _edgesByColor.append(QVector<int>());
        }
        // One text is appended per edge, so the last text's index is also the edge's index.
        _edgesByColor[group].append(int(_edgeTexts.size() - 1));
    }
}

const QPixmap &RelationGraphView::disc(int kind, qreal deviceScale)
{
    // Discs of one scale are kept at a time, and a new scale drops all three kinds. A returned
    // reference therefore shows the old disc only until the next call with another scale.
    if (deviceScale != _discScale) {
        _discScale = deviceScale;
        for (QPixmap &p : _discs)
            p = QPixmap();
    }
    QPixmap &pm = _discs[kind];
    if (!pm.isNull())
        return pm;
    const qreal r = radiusOf(kind);
    const qreal side = discSide(r);
    // The pixmap holds side times deviceScale pixels, rounded up, and its pixel ratio keeps
    // drawing in graph units. A side of 50 at scale 1.5 takes 75 pixels.
    pm = QPixmap(QSize(int(std::ceil(side * deviceScale)), int(std::ceil(side * deviceScale))));
    pm.setDevicePixelRatio(deviceScale);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c(side / 2, side / 2);
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(palette::black.color(), kSt.shadowOpacity));
    p.drawEllipse(c + kSt.shadowOffset, r, r);
    const QColor fill = kind == MeDisc ? palette::primary.color()
        : kind == CenterDisc           ? palette::graphCenter.color()
                                       : withAlpha(otherColor(), kSt.otherFillOpacity);
    p.setBrush(fill);
    p.drawEllipse(c, r, r);
    p.setBrush(Qt::NoBrush);
    // The ring is centred on the rim, so half its width lies outside the radius. The arrowheads
    // allow for that half.
    p.setPen(QPen(palette::onPrimary.color(), kSt.ring));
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
    // Until a canvas with positive width and height is set, the widget's own size stands in.
    const QSizeF area = _canvas.isValid() && !_canvas.isEmpty() ? _canvas : QSizeF(QWidget::size());
    return QPointF(area.width() / 2.0, area.height() / 2.0);
}

QPointF RelationGraphView::animatedPosition(int node) const
{
    const QPointF c = canvasCentre();
    if (!_graph || _progress <= 0)
        return c;
    // This is the formula of placeSlots, computed afresh so that it is right between paints as
    // well. With centre (200, 150), target (400, 150) and progress 0.25 the node is at (250, 150).
    return c + (_graph->nodePosition(node) - c) * _progress;
}

void RelationGraphView::paintEvent(QPaintEvent *event)
{
    if (!_graph)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Translating before scaling maps a graph point g to g * scale + offset, which toGraph
    // inverts.
    p.translate(_offset);
    p.scale(_scale, _scale);
    // What needs painting, in graph coordinates, with room for a line's width.
    const qreal slop = kSt.paintSlop;
    const QRectF exposed =
        p.worldTransform().inverted().mapRect(QRectF(event->rect())).adjusted(-slop, -slop, slop, slop);
    // The passes below read the slot positions, so this must run first.
    placeSlots();
    // Edges: lines, then labels in the second half, then arrowheads on the rim.
    paintLines(p, event->rect(), exposed);
    // Has to precede labels and nodes: it sets the scale their stamps are made at and discards
    // those of another zoom.
    useStampsFor(devicePixelRatioF() * _scale);
    if (_progress > 0.5)
        paintEdgeLabels(p, exposed);
    paintArrowheads(p, exposed);
    paintNodes(p, exposed);
}

void RelationGraphView::placeSlots()
{
    const qreal t = _progress;
    const QPointF c = canvasCentre();
    const qsizetype slotCount = _graph->positions.size();
    // Positions are kept per slot, so nodes sharing a slot also share a point and edges can look
    // up their ends directly.
    _at.resize(slotCount);
    for (qsizetype s = 0; s < slotCount; ++s)
        _at[s] = t > 0 ? c + (_graph->positions[s] - c) * t : c;
}

// The lines are drawn into a layer of device pixels, every colour in one
// pass, then laid on in one go.
void RelationGraphView::paintLines(QPainter &p, const QRect &dirty, const QRectF &exposed)
{
    const qreal dpr = devicePixelRatioF();
    const QSize layerSize = (QSizeF(size()) * dpr).toSize();
    // The layer follows the widget's size in device pixels and is otherwise reused from paint to
    // paint.
    if (_lineLayer.size() != layerSize)
        _lineLayer = QImage(layerSize, QImage::Format_ARGB32_Premultiplied);
    _lineLayer.setDevicePixelRatio(dpr);
    // The dirty rectangle in layer pixels, rounded outwards and cut to the layer. At a ratio of 2,
    // (10, 20) sized 30 by 40 becomes (20, 40) sized 60 by 80.
    const QRect layerClip =
        QRectF(QPointF(dirty.topLeft()) * dpr, QSizeF(dirty.size()) * dpr).toAlignedRect() & _lineLayer.rect();
    // Takes graph points through pan and zoom to widget coordinates and then to layer pixels.
    const QTransform toLayer = p.worldTransform() * QTransform::fromScale(dpr, dpr);
    // Compares bounding boxes only. A slanted line may pass without crossing the exposed area, but
    // one that crosses it is not dropped.
    const auto visibleLine = [&](const QPointF &a, const QPointF &b) {
        return !(std::max(a.x(), b.x()) < exposed.left() || std::min(a.x(), b.x()) > exposed.right()
                 || std::max(a.y(), b.y()) < exposed.top() || std::min(a.y(), b.y()) > exposed.bottom());
    };
    bool anyLine = false;
    _strokes.resize(_colors.size());
    for (qsizetype g = 0; g < _colors.size(); ++g) {
        LineRaster::Stroke &stroke = _strokes[g];
        stroke.color = withAlpha(_colors[g], kSt.lineOpacity);
        stroke.lines.clear();
        for (int e : _edgesByColor[g]) {
            const auto [from, to] = _graph->edgeSlots[e];
            // An edge with a negative slot has no position for that end; labels and arrowheads
            // skip it in the same way.
            if (from < 0 || to < 0 || !visibleLine(_at[from], _at[to]))
                continue;
            stroke.lines.append(QLineF(toLayer.map(_at[from]), toLayer.map(_at[to])));
        }
        anyLine = anyLine || !stroke.lines.isEmpty();
    }
    LineRaster::strokeOnClear(_lineLayer, layerClip, _strokes, kSt.lineWidth * _scale * dpr);
    if (!anyLine)
        return;
    p.save();
    // Pan and zoom are already in the layer's pixels, so the painter's transform must not apply
    // them again. The target is in widget units and the source rectangle in layer pixels.
    p.resetTransform();
    p.drawImage(QPointF(layerClip.topLeft()) / dpr, _lineLayer, QRectF(layerClip));
    p.restore();
}

// Labels and nodes are stamps made once per zoom and laid on in device
// pixels; what does not fit the stamp budget is drawn as it stands.
void RelationGraphView::useStampsFor(qreal deviceScale)
{
    // Panning and animation leave this scale alone, so stamps survive them; any change of zoom or
    // screen ratio drops them all.
    if (deviceScale == _stampScale)
        return;
    clearStamps();
    _stampScale = deviceScale;
}

void RelationGraphView::clearStamps()
{
    _stamps.clear();
    _stampPixmaps.clear();
    _stampBytes = 0;
    // Entries are stamp indexes per edge and node. Unknown means not tried yet, which is different
    // from having been refused for lack of budget. The lists are resized here to match the current
    // graph.
    _edgeStamps.fill(kStampUnknown, _graph ? _graph->edges.size() : 0);
    _nodeStamps.fill(kStampUnknown, _graph ? _graph->nodes.size() : 0);
}

void RelationGraphView::paintEdgeLabels(QPainter &p, const QRectF &exposed)
{
    // Labels fade in over the second half: progress 0.75 gives an alpha of 0.5.
    const qreal alpha = (_progress - 0.5) * 2;
    StampMode mode(p, alpha);
    const QTransform &world = mode.world();
    for (qsizetype g = 0; g < _colors.size(); ++g) {
        p.setPen(withAlpha(_colors[g], alpha));
        for (int e : _edgesByColor[g]) {
            const auto [from, to] = _graph->edgeSlots[e];
            if (from < 0 || to < 0)
                continue;
            const QPointF mid = (_at[from] + _at[to]) / 2;
            const QStaticText &text = _edgeTexts[e].text;
            const QSizeF size = _edgeTexts[e].size;
            const QPointF topLeft(mid.x() - size.width() / 2, mid.y() - kSt.labelRise);
            if (!exposed.intersects(QRectF(topLeft, size)))
                continue;
            if (_edgeStamps[e] == kStampUnknown) {
                // The stamp is made in the full colour and faded by the painter's opacity, so one
                // stamp serves every frame of the fade. The key joins colour group and text, which
                // lets equal labels of one colour share a pixmap.
                const QColor color = _colors[g];
                _edgeStamps[e] = stamp(QString::number(g) + QLatin1Char('|') + text.text(), size, [&](QPainter &sp) {
                    sp.setPen(color);
                    stampText(sp, QPointF(0, 0), text, size, labelFont());
                });
            }
            if (_edgeStamps[e] >= 0) {
                mode.device();
                // Only the position goes through the transform. The stamp already has the zoomed
                // size, so scaling it again would enlarge it twice.
                p.drawPixmap(world.map(topLeft), _stampPixmaps[_edgeStamps[e]]);
            } else {
                mode.graph();
                // A static text is drawn in the painter's font, not the one it was laid out in.
                p.setFont(labelFont());
                p.drawStaticText(topLeft, text);
            }
        }
    }
}

// Antialiased fills of shapes that share no pixel do not change each other's
// pixels, so heads that cannot touch may be filled as separate paths. One
// path over the whole view is rasterised a band at a time and costs the view's
// height; small paths cost their own few rows.
void RelationGraphView::paintArrowheads(QPainter &p, const QRectF &exposed)
{
    p.setPen(Qt::NoPen);
    // Tips slightly outside the exposed area still count, because their wings can reach into it.
    const QRectF reach = exposed.adjusted(-kSt.arrow, -kSt.arrow, kSt.arrow, kSt.arrow);
    // Two device pixels around each head, in graph units.
    const qreal margin = 2 / std::max(1e-9, _scale * devicePixelRatioF());
    for (qsizetype g = 0; g < _colors.size(); ++g) {
        _heads.clear();
        _headBoxes.clear();
        for (int e : _edgesByColor[g]) {
            if (!_graph->edges[e].directed)
                continue;
            const auto [from, to] = _graph->edgeSlots[e];
            if (from < 0 || to < 0)
                continue;
            const QPointF a = _at[from];
            const QPointF b = _at[to];
            // Where both ends coincide, as at progress 0, atan2(0, 0) is 0 and the head points
            // right.
            const qreal theta = std::atan2(b.y() - a.y(), b.x() - a.x());
            // The tip on the end node's rim, so the disc does not hide it.
            const qreal rim = _slotRadius[to] + kSt.ring / 2;
            const QPointF tip = b - rim * QPointF(std::cos(theta), std::sin(theta));
            if (!reach.contains(tip))
                continue;
            // Each wing turns 30 degrees from the shaft, so the head is an equilateral triangle
            // with sides of kSt.arrow.
            constexpr qreal wing = std::numbers::pi / 6;
            const Head head{tip - kSt.arrow * QPointF(std::cos(theta - wing), std::sin(theta - wing)), tip,
                            tip - kSt.arrow * QPointF(std::cos(theta + wing), std::sin(theta + wing))};
            _heads.append(head);
            const QRectF box =
                QRectF(head.left, head.tip).normalized().united(QRectF(head.tip, head.right).normalized());
            _headBoxes.append(box.adjusted(-margin, -margin, margin, margin));
        }
        if (_heads.isEmpty())
            continue;
        const QColor fill = withAlpha(_colors[g], kSt.arrowOpacity);
        // Heads are grouped within one colour. The fill can be translucent, so touching heads go
        // into one path and their overlap is blended once instead of growing darker.
        const QVector<int> &group = touchingGroups(_headBoxes);
        for (qsizetype first = 0; first < _heads.size(); ++first) {
            if (group[first] != first)
                continue;
            QPainterPath heads;
            // All heads wind the same way, so this rule fills overlaps; the default odd-even rule
            // would leave holes where two of them cross.
            heads.setFillRule(Qt::WindingFill);
            for (qsizetype i = first; i < _heads.size(); ++i) {
                if (group[i] != first)
                    continue;
                heads.moveTo(_heads[i].left);
                heads.lineTo(_heads[i].tip);
                heads.lineTo(_heads[i].right);
                heads.closeSubpath();
            }
            p.fillPath(heads, fill);
        }
    }
}

// For each box the first box of its group: boxes that overlap, directly or
// through others, are one group. Boxes are looked up in a grid of cells as
// large as the largest box, so each meets only its neighbours.
const QVector<int> &RelationGraphView::touchingGroups(const QVector<QRectF> &boxes)
{
    const qsizetype n = boxes.size();
    _headGroups.resize(n);
    // Each box starts as its own group. The following lookup climbs to the group's root and
    // shortens the chain on the way, which keeps later lookups cheap.
    std::iota(_headGroups.begin(), _headGroups.end(), 0);
    const auto root = [&](int i) {
        while (_headGroups[i] != i)
            i = _headGroups[i] = _headGroups[_headGroups[i]];
        return i;
    };
    // Starting from 1 keeps the divisor positive even when all boxes are tiny.
    qreal cell = 1;
    for (const QRectF &box : boxes)
        cell = std::max({cell, box.width(), box.height()});
    QHash<QPoint, QVector<int>> grid;
    const auto cellOf = [&](const QPointF &point) {
        return QPoint(int(std::floor(point.x() / cell)), int(std::floor(point.y() / cell)));
    };
    for (int i = 0; i < int(n); ++i) {
        // Boxes are filed by their top left corner. Corners of two overlapping boxes differ by
        // less than a cell on each axis, so the 3 by 3 cells around one are enough. With cells of
        // 10, corners at x 9 and 18 fall into cells 0 and 1.
        const QPoint c = cellOf(boxes[i].topLeft());
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                const auto it = grid.constFind(c + QPoint(dx, dy));
                if (it == grid.cend())
                    continue;
                for (int j : *it) {
                    if (boxes[i].intersects(boxes[j])) {
                        const int a = root(i);
                        const int b = root(j);
                        // The smaller index becomes the root, so a root is the first box of its
                        // group, and paintArrowheads relies on that. If box 2 overlaps both 0 and
                        // 1, all three end up with root 0.
                        _headGroups[std::max(a, b)] = std::min(a, b);
                    }
                }
            }
        }
        // Filing the box after its search means that each pair is tested once and no box is tested
        // against itself.
        grid[c].append(i);
    }
    // Chains may still have several links, so every entry is replaced by its final root. The
    // result is a member that the next call overwrites.
    for (int i = 0; i < int(n); ++i)
        _headGroups[i] = root(i);
    return _headGroups;
}

// Nodes: a prepared disc, then the text.
void RelationGraphView::paintNodes(QPainter &p, const QRectF &exposed)
{
    StampMode mode(p, 1.0);
    const QTransform &world = mode.world();
    const QColor white = palette::onPrimary.color();
    const QColor nameWhite = withAlpha(white, kSt.nameOpacity);
    for (qsizetype i = 0; i < _graph->nodes.size(); ++i) {
        const int kind = kindOf(_graph->nodes[i]);
        const qreal r = radiusOf(kind);
        // The slot is used unchecked, so every node needs a valid one. Nodes of one slot are
        // painted over each other in list order.
        const QPointF pos = _at[_graph->nodeSlot[i]];
        const qreal side = discSide(r);
        const QRectF box(pos.x() - side / 2, pos.y() - side / 2, side, side);
        const NodeText &text = _nodeTexts[i];
        // The full name of "me" and the centre person may reach past the disc.
        const QSizeF name = text.nameSize;
        const QRectF nameBox(pos.x() - name.width() / 2, pos.y() + kSt.nameTop, name.width(), name.height());
        // The name box is tested for the two big kinds only, since other nodes draw no name.
        if (!exposed.intersects(box) && (kind == OtherDisc || !exposed.intersects(nameBox)))
            continue;
        // The initial sits in the middle of an ordinary disc, just above it on the big ones.
        const QSizeF main = text.mainSize;
        const QPointF mainAt(side / 2 - main.width() / 2,
                             kind == OtherDisc ? side / 2 - main.height() / 2
                                               : side / 2 - main.height() - kSt.initialRise);
        const QPixmap &plain = disc(kind, _stampScale);
        if (_nodeStamps[i] == kStampUnknown) {
            _nodeStamps[i] =
                stamp(QStringLiteral("n%1|").arg(kind) + text.main.text(), QSizeF(side, side), [&](QPainter &sp) {
                    sp.drawPixmap(QPointF(0, 0), plain);
                    sp.setPen(white);
                    stampText(sp, mainAt, text.main, main, kind == OtherDisc ? discFont() : initialFont());
                });
        }
        if (_nodeStamps[i] >= 0) {
            mode.device();
            p.drawPixmap(world.map(box.topLeft()), _stampPixmaps[_nodeStamps[i]]);
        } else {
            mode.graph();
            p.drawPixmap(box.topLeft(), plain);
            p.setPen(white);
            p.setFont(kind == OtherDisc ? discFont() : initialFont());
            p.drawStaticText(box.topLeft() + mainAt, text.main);
        }
        // The name is drawn as text on top, not put in the stamp, because it can be wider than the
        // disc's square and would be cut off.
        if (kind != OtherDisc) {
            mode.graph();
            p.setPen(nameWhite);
            p.setFont(nameFont());
            p.drawStaticText(nameBox.topLeft(), text.name);
        }
    }
}

int RelationGraphView::stamp(const QString &key, const QSizeF &size, const std::function<void(QPainter &)> &draw)
{
    const auto it = _stamps.constFind(key);
    if (it != _stamps.cend())
        return *it;
    const qreal dpr = devicePixelRatioF();
    const QSize pixels(int(std::ceil(size.width() * _stampScale)), int(std::ceil(size.height() * _stampScale)));
    // Four bytes per pixel: a stamp of 100 by 100 takes 40000 bytes, so about 629 of them fit the
    // budget.
    const qint64 bytes = qint64(pixels.width()) * pixels.height() * 4;
    // A refusal is not stored under the key. The callers remember it per edge or node and draw
    // directly until the stamps are cleared.
    if (pixels.isEmpty() || _stampBytes + bytes > kStampBudget)
        return kNoStamp;
    QPixmap pm(pixels);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    {
        QPainter sp(&pm);
        sp.setRenderHint(QPainter::Antialiasing);
        // This factor equals the zoom, so the drawing callback works in graph units. With ratio 2
        // and zoom 1.5, 40 units become 60 widget units and 120 pixels.
        sp.scale(_stampScale / dpr, _stampScale / dpr);
        draw(sp);
    }
    _stampBytes += bytes;
    _stampPixmaps.append(pm);
    const int index = int(_stampPixmaps.size() - 1);
    _stamps.insert(key, index);
    return index;
}

QPointF RelationGraphView::toGraph(const QPointF &widgetPoint) const
{
    // With offset (100, 50) and scale 2, widget point (300, 250) is graph point (100, 100).
    return (widgetPoint - _offset) / _scale;
}

void RelationGraphView::setScale(qreal scale, const QPointF &anchor)
{
    const qreal next = std::clamp(scale, kMinScale, kMaxScale);
    // Must be read before the scale changes, as it is the point to hold still under the anchor.
    // Going from scale 1 to 2 with no offset and anchor (100, 50) gives the offset (-100, -50).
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
    // Drags are measured from this saved offset, so rounding does not build up over many moves.
    _pressOffset = _offset;
}

void RelationGraphView::mouseMoveEvent(QMouseEvent *event)
{
    if (!_pressed)
        return;
    const QPointF moved = event->position() - _pressAt;
    // Once a drag has become a pan it stays one, even if the pointer returns to where it started.
    if (!_panning && moved.manhattanLength() > kTapSlop)
        _panning = true;
    if (_panning) {
        _offset = _pressOffset + moved;
        update();
    }
}

void RelationGraphView::mouseReleaseEvent(QMouseEvent *event)
{
    if (!_pressed || event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    // The press is ended before the signal, so a handler that comes back into the view does not
    // find it still held.
    _pressed = false;
    if (!_panning)
        Q_EMIT tapped(toGraph(event->position()));
    _panning = false;
}

void RelationGraphView::wheelEvent(QWheelEvent *event)
{
    // Qt reports 120 per notch of a common wheel, and finer devices give fractions. One notch up
    // multiplies the scale by 1.15, two by 1.3225, and one down divides it by 1.15.
    const qreal steps = event->angleDelta().y() / 120.0;
    if (steps == 0)
        return;
    setScale(_scale * std::pow(1.15, steps), event->position());
    event->accept();
}
