#include "widgets/dialog_backdrop.h"

#include <QDialog>
#include <QEvent>
#include <QPainter>

QWidget *DialogBackdrop::coveredBy(QWidget *context)
{
    if (!context)
        return nullptr;
    // Opened from inside a dialog: over that dialog, so it goes with it.
    for (QWidget *w = context; !w->isWindow(); w = w->parentWidget())
        if (w->windowType() == Qt::SubWindow && qobject_cast<QDialog *>(w))
            return w;
    return context->window();
}

Qt::WindowFlags DialogBackdrop::flagsFor(QWidget *context)
{
    // A sub-window keeps Tab inside it, as a dialog window does.
    return context ? Qt::WindowFlags(Qt::SubWindow) : Qt::Dialog | Qt::FramelessWindowHint;
}

DialogBackdrop::DialogBackdrop(QDialog *dialog) : QObject(dialog), _dialog(dialog), _cover(dialog->parentWidget())
{
    if (_cover)
        _cover->installEventFilter(this);
    _dialog->installEventFilter(this);
}

bool DialogBackdrop::cover()
{
    if (!_cover)
        return false;
    _dialog->setGeometry(_cover->rect());
    return true;
}

void DialogBackdrop::paint(QPainter &painter, const QColor &scrim) const
{
    painter.fillRect(_dialog->rect(), scrim);
}

bool DialogBackdrop::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _cover && event->type() == QEvent::Resize)
        Q_EMIT coverChanged();
    // Above the layers there as it opens, and only then: a dialog opened later
    // stays above it.
    if (watched == _dialog && event->type() == QEvent::Show && _cover)
        _dialog->raise();
    return QObject::eventFilter(watched, event);
}
