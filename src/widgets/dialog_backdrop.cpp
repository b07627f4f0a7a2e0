#include "widgets/dialog_backdrop.h"

#include <QDialog>
#include <QEvent>
#include <QPainter>

DialogBackdrop::DialogBackdrop(QDialog *dialog) : QObject(dialog), _dialog(dialog), _cover(dialog->parentWidget())
{
    if (_cover)
        _cover->installEventFilter(this);
}

bool DialogBackdrop::capture()
{
    if (!_cover)
        return false;
    _picture = _cover->grab();
    _dialog->setGeometry(_cover->geometry());
    return true;
}

void DialogBackdrop::paint(QPainter &painter, const QColor &scrim) const
{
    const QRect area = _dialog->rect();
    if (_cover)
        painter.drawPixmap(0, 0, _picture);
    painter.fillRect(area, scrim);
}

bool DialogBackdrop::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _cover && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        Q_EMIT coverChanged();
    return QObject::eventFilter(watched, event);
}
