/*
 * Joins two sources of busy state in one button: an action run as a coroutine and a flag held by
 * the caller. A click goes through `press` to `runAction`, which sets `_running`, while
 * `setLoading` sets `_external`. Either path then calls `refresh`, which brings the widget into
 * line and signals only when the combined state has changed.
 */
#include "widgets/async_submit_button.h"

#include "widgets/progress_spinner.h"
#include "widgets/shown_text.h"
#include "widgets/theme/theme.h"

#include <QDebug>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QStyleOptionButton>

#include <exception>

AsyncSubmitButton::AsyncSubmitButton(const QString &label, QWidget *parent, const theme::SubmitButtonStyle &st)
    : QPushButton(label, parent), _st(st)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFont(theme::font(st.label));
    setCursor(Qt::PointingHandCursor);
    setAutoDefault(false);
    _spinner = new ProgressSpinner(st.spinnerSize, st.spinnerStroke, st.foreground, this);
    _spinner->hide();
    connect(this, &QPushButton::clicked, this, &AsyncSubmitButton::press);
}

void AsyncSubmitButton::setOnPressed(Action action)
{
    _action = std::move(action);
}

void AsyncSubmitButton::setLoading(bool loading)
{
    const bool was = isLoading();
    _external = loading;
    refresh(was);
}

void AsyncSubmitButton::press()
{
    if (isLoading() || !_action)
        return;
    // The returned task may be dropped: a QCoro coroutine starts at once and keeps its frame until
    // it finishes.
    runAction();
}

QCoro::Task<void> AsyncSubmitButton::runAction()
{
    QPointer<AsyncSubmitButton> self(this);
    // A coroutine lambda keeps its captures in the lambda object, not in its
    // frame: run a copy owned by this frame, so the work survives the button.
    const Action action = _action;
    const bool was = isLoading();
    _running = true;
    refresh(was);
    try {
        co_await action();
    } catch (const std::exception &e) {
        qWarning().noquote() << "AsyncSubmitButton: action failed:" << e.what();
    } catch (...) {
        qWarning() << "AsyncSubmitButton: action failed";
    }
    // The button may have been destroyed while the action ran, so no member is touched before this
    // check.
    if (!self)
        co_return;
    _running = false;
    // `_running` was true until now, so the old state is busy. If `_external` is still set, the
    // button stays disabled and no signal goes out.
    refresh(true);
}

void AsyncSubmitButton::refresh(bool wasLoading)
{
    const bool now = isLoading();
    // Enabled follows the busy state alone, so a value set from outside lasts only until the next
    // refresh.
    setEnabled(!now);
    _spinner->setVisible(now);
    _spinner->move((width() - _spinner->width()) / 2, (height() - _spinner->height()) / 2);
    update();
    if (now != wasLoading)
        Q_EMIT loadingChanged(now);
}

// Outside a dialog a push button leaves Enter to its parent; a focused submit
// button takes it, as Space, so the keyboard alone can submit its form.
void AsyncSubmitButton::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Enter on the keypad carries `KeypadModifier`, so that one is ignored; with Shift and the
    // like the key goes to the base class.
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        if (!event->isAutoRepeat())
            click();
        event->accept();
        return;
    }
    QPushButton::keyPressEvent(event);
}

QSize AsyncSubmitButton::sizeHint() const
{
    const QFontMetrics fm(font());
    // Taking the taller of label and spinner leaves room for either. With the default style, a
    // label up to 20 pixels high gives 20 + 2 * 14 = 48.
    const int content = qMax(fm.height(), _st.spinnerSize);
    return {fm.horizontalAdvance(text()) + 2 * _st.horizontalPadding, content + 2 * _st.verticalPadding};
}

QSize AsyncSubmitButton::minimumSizeHint() const
{
    return {_st.minWidth, sizeHint().height()};
}

void AsyncSubmitButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    QColor fill = _st.background.color();
    if (!isEnabled())
        fill = _st.background.withOpacity(_st.busyOpacity);
    else if (isDown())
        fill = fill.darker(115);
    else if (underMouse())
        fill = fill.darker(107);
    p.setBrush(fill);
    p.drawRoundedRect(rect(), _st.radius, _st.radius);
    if (hasFocus() && isEnabled()) {
        const int ring = _st.focusRing;
        p.setPen(QPen(_st.foreground.withOpacity(_st.focusRingOpacity), ring));
        p.setBrush(Qt::NoBrush);
        // The pen is centred on its path: with the default width and inset of 2, the ring covers 1
        // to 3 pixels from the edge.
        p.drawRoundedRect(QRectF(rect()).adjusted(ring, ring, -ring, -ring), _st.radius - ring, _st.radius - ring);
    }
    // Repeated here because a resize does not call `refresh` and would leave the spinner off
    // centre.
    _spinner->move((width() - _spinner->width()) / 2, (height() - _spinner->height()) / 2);
    if (isLoading())
        return;
    p.setPen(_st.foreground.color());
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, ui::elided(fontMetrics(), text(), width() - 2 * _st.labelMargin));
}
