#include "widgets/cover_modality.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QTimer>
#include <QWindow>

namespace {

bool isInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

CoverModality *modalityOf(const QWidget *dialog)
{
    return dialog ? dialog->findChild<CoverModality *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

}  // namespace

CoverModality::CoverModality(QDialog *dialog)
    : QObject(dialog), _dialog(dialog), _covered(dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr)
{
    // The application's filter runs while the dialog shows; the dialog's own
    // tells when that is.
    _dialog->installEventFilter(this);
}

void CoverModality::open(QDialog *dialog)
{
    CoverModality *modality = modalityOf(dialog);
    if (!modality)
        modality = new CoverModality(dialog);
    qApp->installEventFilter(modality);
    dialog->setResult(0);
    dialog->show();
    // The keyboard comes with it, as it does to a window Qt shows as modal
    // (without a window manager nothing else would hand it over).
    dialog->activateWindow();
}

bool CoverModality::isOpenOver(const QWidget *dialog)
{
    return modalityOf(dialog) && dialog->isVisible();
}

bool CoverModality::isCovered(const QWidget *window)
{
    if (!window)
        return false;
    const QList<QDialog *> dialogs = window->findChildren<QDialog *>(QString(), Qt::FindDirectChildrenOnly);
    for (const QDialog *dialog : dialogs)
        if (isOpenOver(dialog))
            return true;
    return false;
}

bool CoverModality::aimsAtCovered(QObject *watched) const
{
    if (!_covered)
        return false;
    if (watched->isWidgetType())
        return static_cast<QWidget *>(watched)->window() == _covered;
    return watched == _covered->windowHandle();
}

void CoverModality::passActivation()
{
    const QPointer<QDialog> dialog(_dialog);
    QTimer::singleShot(0, _dialog, [dialog] {
        if (dialog && dialog->isVisible()) {
            dialog->raise();
            dialog->activateWindow();
        }
    });
}

bool CoverModality::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _dialog) {
        if (event->type() == QEvent::Hide && !event->spontaneous())
            qApp->removeEventFilter(this);
        return false;
    }
    if (!_dialog->isVisible() || !aimsAtCovered(watched))
        return false;
    // What the user does reaches the dialog, never the window under it.
    if (event->spontaneous() && isInput(event->type()))
        return true;
    if (watched == _covered) {
        if (event->type() == QEvent::WindowActivate)
            passActivation();
        // Closed (or hidden) under the dialog: the dialog goes with it.
        else if (event->type() == QEvent::Hide && !event->spontaneous())
            _dialog->done(QDialog::Rejected);
    }
    return false;
}
