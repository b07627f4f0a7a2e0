/*
 * Turns an unmodified Enter or Return press on a focused, enabled button into a click and consumes
 * the event.
 */
#include "widgets/button_enter_key.h"

#include <QAbstractButton>
#include <QKeyEvent>

bool ButtonEnterKey::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    auto *button = qobject_cast<QAbstractButton *>(watched);
    if (!button || !button->hasFocus() || !button->isEnabled())
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    // Qt flags the numeric keypad's Enter with KeypadModifier, so that bit is masked out before
    // the test for no modifiers.
    if (!enter || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    // A held key presses once.
    if (!key->isAutoRepeat())
        button->click();
    return true;
}
