/*
 * Takes a button's size hints from its layout, or QPushButton's without one.
 */
#include "widgets/layout_button.h"

#include <QLayout>

LayoutButton::LayoutButton(QWidget *parent) : QPushButton(parent) {}

QSize LayoutButton::sizeHint() const
{
    const QSize own = QPushButton::sizeHint();
    if (!layout())
        return own;
    // The zero width floors the height alone: layout 50x20 and own 80x32 give 50x32 before
    // minimumSize() applies.
    return layout()->sizeHint().expandedTo(QSize(0, own.height())).expandedTo(minimumSize());
}

QSize LayoutButton::minimumSizeHint() const
{
    if (!layout())
        return QPushButton::minimumSizeHint();
    return layout()->minimumSize().expandedTo(minimumSize());
}
