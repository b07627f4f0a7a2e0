#include "widgets/cover_modality.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPushButton>

#include <utility>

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

// The first control of `dialog` that Tab reaches.
QWidget *firstInTabOrder(QWidget *dialog)
{
    for (QWidget *w = dialog->nextInFocusChain(); w && w != dialog; w = w->nextInFocusChain()) {
        if (dialog->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() && w->isEnabled()
            && w->isVisibleTo(dialog))
            return w;
    }
    return nullptr;
}

QPushButton *defaultButtonOf(QWidget *dialog)
{
    const QList<QPushButton *> buttons = dialog->findChildren<QPushButton *>();
    for (QPushButton *button : buttons)
        if (button->isDefault() && button->isVisibleTo(dialog) && button->isEnabled())
            return button;
    return nullptr;
}

}  // namespace

CoverModality::CoverModality(QDialog *dialog) : QObject(dialog), _dialog(dialog), _covered(dialog->parentWidget())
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
    modality->_focusBefore = modality->_covered ? modality->_covered->focusWidget() : nullptr;
    dialog->setResult(0);
    dialog->show();
    modality->takeFocus();
    // A dialog with a window of its own takes the keyboard as a window Qt shows
    // as modal does (without a window manager nothing else would hand it over).
    if (dialog->isWindow())
        dialog->activateWindow();
}

bool CoverModality::isOpenOver(const QWidget *dialog)
{
    return modalityOf(dialog) && dialog->isVisible();
}

bool CoverModality::isCovered(const QWidget *window)
{
    return lowestOpenOver(window) != nullptr;
}

QWidget *CoverModality::lowestOpenOver(const QWidget *window)
{
    if (!window)
        return nullptr;
    // The window's children stand in their stacking order, the lowest first.
    for (QObject *child : window->children())
        if (auto *dialog = qobject_cast<QDialog *>(child); dialog && isOpenOver(dialog))
            return dialog;
    return nullptr;
}

// What lies under the dialog: the layer it covers (its window or the dialog it
// was opened from) with all it holds, but for the dialog and what is stacked
// above it there; and so on down to the window.
bool CoverModality::liesUnder(QObject *watched) const
{
    if (!_covered || !watched->isWidgetType())
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    if (widget == _dialog || _dialog->isAncestorOf(widget))
        return false;
    for (const QWidget *layer = _dialog; !layer->isWindow(); layer = layer->parentWidget()) {
        const QWidget *below = layer->parentWidget();
        if (widget == below)
            return true;
        if (!below->isAncestorOf(widget))
            continue;
        const QWidget *sibling = widget;
        while (sibling->parentWidget() != below)
            sibling = sibling->parentWidget();
        const QObjectList &stack = below->children();  // lowest first
        return stack.indexOf(sibling) < stack.indexOf(layer);
    }
    return false;
}

// Where a dialog window puts the keyboard as it opens: the control the dialog
// chose, else its first one in the Tab order, or its default button when that
// first one is a button.
void CoverModality::takeFocus()
{
    QWidget *target = _dialog->focusWidget();
    if (!target || target == _dialog || !target->isVisible()) {
        target = firstInTabOrder(_dialog);
        if (qobject_cast<QPushButton *>(target))
            if (QPushButton *primary = defaultButtonOf(_dialog))
                target = primary;
    }
    (target ? target : _dialog)->setFocus(Qt::ActiveWindowFocusReason);
}

// Back to the control that had the focus before, unless the focus has left
// the dialog meanwhile or that control is gone from view.
void CoverModality::giveFocusBack()
{
    const QPointer<QWidget> before = std::exchange(_focusBefore, nullptr);
    if (!_covered || !before || !before->isVisible())
        return;
    QWidget *now = _covered->focusWidget();
    if (now && now != _dialog && !_dialog->isAncestorOf(now))
        return;
    before->setFocus(Qt::ActiveWindowFocusReason);
}

bool CoverModality::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _dialog) {
        if (event->type() == QEvent::Hide && !event->spontaneous()) {
            qApp->removeEventFilter(this);
            giveFocusBack();
        }
        return false;
    }
    if (!_dialog->isVisible() || !liesUnder(watched))
        return false;
    // What the user does reaches the dialog, never what lies under it. Qt sends
    // a shortcut's event itself, on the user's behalf.
    if (isInput(event->type()) && (event->spontaneous() || event->type() == QEvent::Shortcut))
        return true;
    // Closed (or hidden) under the dialog: the dialog goes with it.
    if (watched == _covered && event->type() == QEvent::Hide && !event->spontaneous())
        _dialog->done(QDialog::Rejected);
    return false;
}
