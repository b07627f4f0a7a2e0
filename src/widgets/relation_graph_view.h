#pragma once

#include "utils/person_graph.h"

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
    struct NodeText {
        QStaticText main;  // the initial, or the disc text
        QStaticText name;  // the whole name under the middle ("me" and the centre)
    };
    void rebuildTexts();
    const QPixmap &disc(int kind, qreal deviceScale);
    // A picture of `size` (graph units) drawn once per zoom by `draw`, or none
    // once the budget is spent.
    const QPixmap *stamp(const QString &key, const QSizeF &size, const std::function<void(QPainter &)> &draw);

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
    QVector<QStaticText> _edgeTexts;
    // Edges are painted a colour at a time: one stroke per colour instead of
    // one per line, and one pen change per colour for the labels.
    QVector<QColor> _colors;
    QVector<QVector<int>> _edgesByColor;
    // Discs of "me", the centre person and the others, for one device scale.
    QPixmap _discs[3];
    qreal _discScale = 0.0;
    QImage _lineLayer;
    QHash<QString, QPixmap> _stamps;
    qint64 _stampBytes = 0;
    qreal _stampScale = 0.0;
};
