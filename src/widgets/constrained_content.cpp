/*
 * Caps the child's width from the window's width, again at every resize and show.
 */
#include "widgets/constrained_content.h"

#include "config/ui_config.h"
#include "widgets/ui_context.h"

#include <QHBoxLayout>

ConstrainedContent::ConstrainedContent(QWidget *child, QWidget *parent) : QWidget(parent), _child(child)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The child has the only stretch factor, so it takes the full width until its maximum; what is
    // left goes to both sides equally and centres it.
    row->addStretch(0);
    if (child)
        row->addWidget(child, 1);
    row->addStretch(0);
}

bool ConstrainedContent::isConstrained() const
{
    return UiConfig::constrainsContent(ui::windowWidth(this));
}

void ConstrainedContent::updateLimit()
{
    // The QPointer turns null once the child is destroyed.
    if (!_child)
        return;
    const int w = ui::windowWidth(this);
    _child->setMaximumWidth(UiConfig::constrainsContent(w) ? UiConfig::contentMaxWidth(w) : QWIDGETSIZE_MAX);
}

void ConstrainedContent::resizeEvent(QResizeEvent *event)
{
    updateLimit();
    QWidget::resizeEvent(event);
}

void ConstrainedContent::showEvent(QShowEvent *event)
{
    updateLimit();
    QWidget::showEvent(event);
}
