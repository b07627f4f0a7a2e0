/*
 * Keeps child widgets stacked by setting their geometry directly: adding a child, a resize or a
 * layout request each end in relayout(), which sets every child's rectangle afresh.
 */
#include "widgets/layer_stack.h"

#include <QEvent>

LayerStack::LayerStack(QWidget *parent) : QWidget(parent) {}

void LayerStack::addLayer(QWidget *layer)
{
    layer->setParent(this);
    _layers.append(layer);
    // Stacking follows call order across both lists, so a layer added after a bar covers it.
    layer->raise();
    relayout();
}

void LayerStack::addTopBar(QWidget *bar)
{
    bar->setParent(this);
    _topBars.append(bar);
    bar->raise();
    relayout();
}

void LayerStack::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

bool LayerStack::event(QEvent *event)
{
    // A bar that shows or changes its text asks for a new height.
    if (event->type() == QEvent::LayoutRequest)
        relayout();
    return QWidget::event(event);
}

void LayerStack::relayout()
{
    for (QWidget *layer : std::as_const(_layers))
        layer->setGeometry(rect());
    for (QWidget *bar : std::as_const(_topBars))
        bar->setGeometry(0, 0, width(), bar->sizeHint().height());
}
