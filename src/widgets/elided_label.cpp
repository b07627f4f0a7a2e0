/*
 * Keeps the full text apart from the cut text that QLabel holds, and cuts it afresh when the text,
 * width or font changes. In clickable mode it accepts press and release itself.
 */
#include "widgets/elided_label.h"

#include "widgets/shown_text.h"

#include <QMouseEvent>

ElidedLabel::ElidedLabel(const QString &text, QWidget *parent) : QLabel(parent), _full(ui::shownText(text))
{
    setTextFormat(Qt::PlainText);
    // The layout ignores the width hint, so the text's length never drives the label's width.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setMinimumWidth(0);
    // Until the first resize the whole text stands, so the label's height is known.
    QLabel::setText(_full);
}

void ElidedLabel::setFullText(const QString &text)
{
    QString shown = ui::shownText(text);
    if (shown == _full)
        return;
    _full = std::move(shown);
    elide();
}

void ElidedLabel::elide()
{
    QLabel::setText(fontMetrics().elidedText(_full, Qt::ElideRight, qMax(0, width())));
}

void ElidedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    // A new font changes the text's width without any resize.
    if (event->type() == QEvent::FontChange)
        elide();
}

void ElidedLabel::mousePressEvent(QMouseEvent *event)
{
    if (!_clickable) {
        QLabel::mousePressEvent(event);
        return;
    }
    event->accept();
}

void ElidedLabel::mouseReleaseEvent(QMouseEvent *event)
{
    if (!_clickable) {
        QLabel::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    // A release outside the label is still accepted but runs nothing, so a press can be called off
    // by dragging away.
    if (onClick && rect().contains(event->position().toPoint()))
        onClick();
}
