/*
 * Draws a round button that floats over its parent and works out its own position instead of using
 * a layout. Everything that can move it ends in place(): a parent resize seen through an event
 * filter, new margins, a new parent, being shown, or a bar appearing or going away. place() asks
 * liftOverBar() how far to rise, and followBars() keeps the signals tied to the bars of the
 * current window.
 */
#include "widgets/floating_action_button.h"

#include "widgets/theme/theme.h"
#include "widgets/toast_host.h"

#include <QEvent>
#include <QPainter>

// The style is held by reference, so the record passed in must outlive the button.
FloatingActionButton::FloatingActionButton(icons::Icon icon, QWidget *parent, const theme::FabStyle &st)
    : QAbstractButton(parent), _st(st), _icon(icon), _right(st.margin), _bottom(st.margin)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // Room around the disc for its shadow.
    setFixedSize(sizeHint());
    // event() is not yet overridden while the base constructor runs, so the first parent is hooked
    // up here and later ones on ParentChange.
    if (parent)
        parent->installEventFilter(this);
    place();
    raise();
}

QSize FloatingActionButton::sizeHint() const
{
    const int side = _st.size + 2 * _st.shadowDepth;
    return QSize(side, side);
}

void FloatingActionButton::setMargins(int right, int bottom)
{
    _right = right;
    _bottom = bottom;
    place();
}

// With a host 400 wide, margin 16, disc 56 and shadow 4, x is 324: the disc then covers 328 to 384
// and leaves 16 to the edge.
void FloatingActionButton::place()
{
    QWidget *host = parentWidget();
    if (!host)
        return;
    // The disc, not the shadow room, keeps the margins.
    move(host->width() - _right - _st.size - _st.shadowDepth,
         host->height() - _bottom - liftOverBar() - _st.size - _st.shadowDepth);
}

int FloatingActionButton::liftOverBar() const
{
    QWidget *host = parentWidget();
    QWidget *bar = _bars ? _bars->currentView() : nullptr;
    if (!host || !bar || !bar->isVisible())
        return 0;
    const QRect barRect(host->mapFromGlobal(bar->mapToGlobal(QPoint(0, 0))), bar->size());
    // Taken at the unlifted place, so the answer does not depend on where the button stands now
    // and cannot flip back and forth.
    const QRect disc(host->width() - _right - _st.size, host->height() - _bottom - _st.size, _st.size, _st.size);
    // Above the bar by the same margin the button keeps from the bottom edge.
    return barRect.intersects(disc.adjusted(0, 0, 0, _bottom)) ? host->height() - barRect.top() : 0;
}

// The window's bars are known once the button stands in it.
void FloatingActionButton::followBars()
{
    ToastHost *bars = ToastHost::of(this);
    if (bars == _bars)
        return;
    // Without this a button moved to another window would still react to the bars of the old one.
    if (_bars)
        disconnect(_bars, nullptr, this, nullptr);
    _bars = bars;
    connect(bars, &ToastHost::barShown, this, &FloatingActionButton::place);
    connect(bars, &ToastHost::barHidden, this, &FloatingActionButton::place);
}

void FloatingActionButton::showEvent(QShowEvent *event)
{
    followBars();
    place();
    QAbstractButton::showEvent(event);
}

bool FloatingActionButton::eventFilter(QObject *watched, QEvent *event)
{
    // Events from a widget that is no longer the parent are ignored. A sibling added later would
    // stack above the button, hence the raise.
    if (watched == parentWidget()) {
        if (event->type() == QEvent::Resize)
            place();
        else if (event->type() == QEvent::ChildAdded)
            raise();
    }
    return QAbstractButton::eventFilter(watched, event);
}

bool FloatingActionButton::event(QEvent *event)
{
    if (event->type() == QEvent::ParentChange) {
        if (parentWidget())
            parentWidget()->installEventFilter(this);
        place();
    } else if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
        // The hover tint depends on underMouse(), so both crossings need a repaint.
        update();
    }
    return QAbstractButton::event(event);
}

void FloatingActionButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF disc(_st.shadowDepth, _st.shadowDepth, _st.size, _st.size);
    p.setPen(Qt::NoPen);
    // A soft shadow: a few widening rings below the disc.
    for (int i = _st.shadowDepth; i > 0; --i) {
        // The rings overlap, so the shadow is darkest near the disc. At depth 4 the widest reaches
        // 4 below it, just filling the room kept there.
        p.setBrush(_st.shadow.withOpacity(0.5));
        p.drawEllipse(disc.adjusted(-i / 2.0, -i / 4.0, i / 2.0, i));
    }
    p.setBrush(_st.background.color());
    p.drawEllipse(disc);
    if (isDown() || underMouse() || theme::hasKeyboardFocus(this)) {
        p.setBrush(_st.pressedOverlay.withOpacity(isDown() ? _st.pressedOpacity : _st.hoverOpacity));
        p.drawEllipse(disc);
    }
    const int icon = _st.iconSize;
    p.drawPixmap(QPointF(disc.center().x() - icon / 2.0, disc.center().y() - icon / 2.0),
                 icons::tinted(icons::glyph(_icon), _st.foreground, icon, devicePixelRatioF()));
}
