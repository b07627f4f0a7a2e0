#pragma once

#include <QWidget>

// Children laid on top of each other, each filling the whole area (a top bar may
// keep its own height). Later layers stand above earlier ones.
class LayerStack : public QWidget {
    Q_OBJECT
public:
    explicit LayerStack(QWidget *parent = nullptr);

    void addLayer(QWidget *layer);
    // A layer pinned to the top edge at its size hint's height.
    void addTopBar(QWidget *bar);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    void relayout();
    QList<QWidget *> _layers;
    QList<QWidget *> _topBars;
};
