#pragma once

#include "models/person_graph.h"
#include "widgets/line_raster.h"

#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QPointF>
#include <QStaticText>
#include <QVector>
#include <QWidget>

#include <functional>

class QPainter;

// The painted relationship graph: edges, then nodes, grown out of the middle
// by `progress` (0 to 1). Drag pans, the wheel zooms between 0.3 and 3.0, and
// a press released where it started reports a tap in graph coordinates. Text
// layouts and node discs are made once per graph (and zoom), not per frame.
class RelationGraphView : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kMinScale = 0.3;
    static constexpr qreal kMaxScale = 3.0;

    explicit RelationGraphView(QWidget *parent = nullptr);

    // The graph must outlive the view or be replaced before it goes.
    void setGraph(const PersonGraph *graph);
    void setProgress(qreal progress);
    // The area the layout filled; the growth starts from its middle. Unset:
    // the view's own size.
    void setCanvasSize(const QSizeF &size);
    qreal progress() const { return _progress; }

    qreal scale() const { return _scale; }
    QPointF offset() const { return _offset; }
    void setScale(qreal scale, const QPointF &anchor);
    // Widget point -> graph point (undoes pan and zoom).
    QPointF toGraph(const QPointF &widgetPoint) const;
    // Where a node stands at the current progress.
    QPointF animatedPosition(int node) const;

Q_SIGNALS:
    void tapped(const QPointF &graphPoint);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    // Each text with its size, which a static text works out anew each time
    // it is asked.
    struct NodeText {
        QStaticText main;  // the initial, or the disc text
        QStaticText name;  // the whole name under the middle ("me" and the centre)
        QSizeF mainSize;
        QSizeF nameSize;
    };
    struct EdgeText {
        QStaticText text;
        QSizeF size;
    };
    // An item's stamp not looked up yet, and none (over the budget).
    static constexpr int kStampUnknown = -1;
    static constexpr int kNoStamp = -2;

    void rebuildTexts();
    const QPixmap &disc(int kind, qreal deviceScale);
    // The index in _stampPixmaps of a picture of `size` (graph units) drawn
    // once per zoom by `draw`, or kNoStamp once the budget is spent.
    int stamp(const QString &key, const QSizeF &size, const std::function<void(QPainter &)> &draw);
    void useStampsFor(qreal deviceScale);
    void clearStamps();

    // The steps of a frame.
    void placeSlots();
    void paintLines(QPainter &p, const QRect &dirty, const QRectF &exposed);
    void paintEdgeLabels(QPainter &p, const QRectF &exposed);
    void paintArrowheads(QPainter &p, const QRectF &exposed);
    const QVector<int> &touchingGroups(const QVector<QRectF> &boxes);
    void paintNodes(QPainter &p, const QRectF &exposed);

    QPointF canvasCentre() const;

    const PersonGraph *_graph = nullptr;
    QSizeF _canvas;
    qreal _progress = 0.0;
    qreal _scale = 1.0;
    QPointF _offset;
    QPointF _pressAt;
    QPointF _pressOffset;
    bool _pressed = false;
    bool _panning = false;

    QVector<NodeText> _nodeTexts;
    QVector<EdgeText> _edgeTexts;
    // One colour's arrowheads of this frame, their boxes and their groups.
    struct Head {
        QPointF left, tip, right;
    };
    QVector<Head> _heads;
    QVector<QRectF> _headBoxes;
    QVector<int> _headGroups;
    // Edges are painted a colour at a time: one stroke per colour instead of
    // one per line, and one pen change per colour for the labels.
    QVector<QColor> _colors;
    QVector<QVector<int>> _edgesByColor;
    // Discs of "me", the centre person and the others, for one device scale.
    QPixmap _discs[3];
    qreal _discScale = 0.0;
    QVector<qreal> _slotRadius;
    // Where each slot stands in this frame, and the lines of this frame: kept
    // so that a frame allocates nothing new.
    QVector<QPointF> _at;
    QVector<LineRaster::Stroke> _strokes;
    QImage _lineLayer;
    // Stamps by key, and each edge's label and each node's stamp once looked up.
    QHash<QString, int> _stamps;
    QVector<QPixmap> _stampPixmaps;
    QVector<int> _edgeStamps;
    QVector<int> _nodeStamps;
    qint64 _stampBytes = 0;
    qreal _stampScale = 0.0;
};
