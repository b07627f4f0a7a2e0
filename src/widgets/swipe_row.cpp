/*
 * Shifts a content widget left to bring in a pane of action buttons from the right edge. Drags,
 * context requests, open() and close() all work on one number, _offset, the pixels the content is
 * moved, which place() clamps and turns into geometry. _open is kept apart from it: setOpen()
 * switches it before a slide begins and tells the group and the listeners. While there are no
 * buttons the pane has width 0, so the row cannot be opened.
 */
#include "widgets/swipe_row.h"

#include "widgets/swipe_action.h"
#include "widgets/swipe_group.h"
#include "widgets/theme/theme.h"

#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

namespace {

// One button of the pane: its colour filled edge to edge, icon above label.
class SwipeActionButton : public QAbstractButton {
public:
    SwipeActionButton(icons::Icon icon, const QString &label, const QColor &background, const theme::SwipeRowStyle &st,
                      QWidget *parent)
        : QAbstractButton(parent), _st(st), _icon(icon), _background(background)
    {
        setText(label);
        setAccessibleName(label);
        setCursor(Qt::PointingHandCursor);
        setFont(theme::font(st.label));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }

    QSize sizeHint() const override
    {
        // The hint leaves 16 px spare each way, so a label 40 px wide asks for 56.
        return QSize(fontMetrics().horizontalAdvance(text()) + 16,
                     _st.iconSize + _st.iconGap + fontMetrics().height() + 16);
    }
    // A zero minimum lets the layout squeeze a button below its label's width, since the pane's
    // width comes from the row and not from its buttons.
    QSize minimumSizeHint() const override { return QSize(0, 0); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintSwipeAction(p, rect(), _icon, text(), _background, isDown(), underMouse(), font(), devicePixelRatioF(),
                         _st);
    }

private:
    // Held by reference, so the style must outlive the button.
    const theme::SwipeRowStyle &_st;
    icons::Icon _icon;
    QColor _background;
};

}  // namespace

SwipeRow::SwipeRow(QWidget *content, QWidget *parent, const theme::SwipeRowStyle &st)
    : QWidget(parent), _st(st), _content(content)
{
    _pane = new QWidget(this);
    auto *row = new QHBoxLayout(_pane);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    _pane->hide();
    _content->setParent(this);
    _content->installEventFilter(this);
    // Reparenting hides a widget, so the content has to be shown again.
    _content->show();
    setSizePolicy(QSizePolicy::Expanding, _content->sizePolicy().verticalPolicy());

    _slide = new QVariantAnimation(this);
    _slide->setDuration(st.slideMs);
    _slide->setEasingCurve(QEasingCurve::OutCubic);
    connect(_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        _offset = v.toInt();
        place();
    });
}

SwipeRow::~SwipeRow()
{
    // Runs for shut rows too, so that the group hears of the row's end in either state. _group is
    // a QPointer and reads null if the group went first.
    if (_group)
        _group->closed(this);
}

void SwipeRow::addAction(const QString &key, icons::Icon icon, const QString &label, const QColor &background)
{
    auto *button = new SwipeActionButton(icon, label, background, _st, _pane);
    _pane->layout()->addWidget(button);
    _buttons << button;
    connect(button, &QAbstractButton::clicked, this, [this, key] {
        // Shut at once rather than slid: what the action opens (a confirmation
        // over a picture of the page) must not show the pane still open.
        setOpen(false);
        // A running slide would write _offset again at its next step, so it is stopped before the
        // reset.
        _slide->stop();
        _offset = 0;
        place();
        Q_EMIT actionTriggered(key);
    });
}

void SwipeRow::setGroup(SwipeGroup *group)
{
    // The old group is told before the switch; a row that is already open then joins the new group
    // as an open one.
    if (_group)
        _group->closed(this);
    _group = group;
    if (_group && _open)
        _group->opened(this);
}

int SwipeRow::paneWidth() const
{
    // A row 400 px wide with a fraction of 0.35 gives a pane of 140 px.
    return _buttons.isEmpty() ? 0 : qRound(width() * _st.paneFraction);
}

void SwipeRow::open()
{
    if (_buttons.isEmpty())
        return;
    setOpen(true);
    // Runs even when the row was open already, which is how a drag that ended short of the full
    // width snaps back.
    slideTo(paneWidth());
}

void SwipeRow::close()
{
    setOpen(false);
    slideTo(0);
}

void SwipeRow::setOpen(bool open)
{
    if (_open == open)
        return;
    // Stored before the group and the listeners are called, so a call back into the row sees the
    // new state.
    _open = open;
    if (_group) {
        if (open)
            _group->opened(this);
        else
            _group->closed(this);
    }
    Q_EMIT openChanged(open);
}

void SwipeRow::slideTo(int target)
{
    _slide->stop();
    // With nothing to cover, or nobody to see it, the row jumps to the target without an
    // animation.
    if (_offset == target || !isVisible()) {
        _offset = target;
        place();
        return;
    }
    _slide->setStartValue(_offset);
    _slide->setEndValue(target);
    _slide->start();
}

void SwipeRow::place()
{
    const int pane = paneWidth();
    // Clamped here because the pane may have shrunk: when an open row goes from 400 to 300 px, the
    // pane goes from 140 to 105 and the offset follows.
    _offset = qBound(0, _offset, pane);
    _content->setGeometry(-_offset, 0, width(), height());
    _pane->setGeometry(width() - _offset, 0, pane, height());
    _pane->setVisible(_offset > 0);
}

QSize SwipeRow::sizeHint() const
{
    return _content->sizeHint();
}

QSize SwipeRow::minimumSizeHint() const
{
    return _content->minimumSizeHint();
}

bool SwipeRow::hasHeightForWidth() const
{
    return _content->hasHeightForWidth();
}

int SwipeRow::heightForWidth(int width) const
{
    return _content->heightForWidth(width);
}

void SwipeRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // An open row at rest follows a growing pane too, which the clamp in place() alone would not
    // do. During a slide the offset is left to the animation.
    if (_open && !_slide->state())
        _offset = paneWidth();
    place();
}

void SwipeRow::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    _slide->stop();
    _pressed = true;
    _dragging = false;
    _pressX = qRound(event->position().x());
    // The drag counts from where the press caught the content, which may be halfway through a
    // slide.
    _pressOffset = _offset;
    event->accept();
}

void SwipeRow::mouseMoveEvent(QMouseEvent *event)
{
    if (!_pressed || _buttons.isEmpty()) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    const int dx = _pressX - qRound(event->position().x());
    // Once past the threshold the press stays a drag, even if the pointer comes back, so its
    // release is not taken for a click.
    if (!_dragging && qAbs(dx) >= _st.dragThreshold)
        _dragging = true;
    if (_dragging) {
        _offset = qBound(0, _pressOffset + dx, paneWidth());
        place();
    }
    event->accept();
}

void SwipeRow::mouseReleaseEvent(QMouseEvent *event)
{
    if (!_pressed || event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    _pressed = false;
    event->accept();
    if (_dragging) {
        _dragging = false;
        // With a pane of 140 px, an offset of 71 opens the row and 70 closes it.
        if (_offset * 2 > paneWidth())
            open();
        else
            close();
        return;
    }
    if (_open) {
        close();
        return;
    }
    // Letting go outside the row cancels the click.
    if (rect().contains(event->position().toPoint()))
        Q_EMIT activated();
}

void SwipeRow::contextMenuEvent(QContextMenuEvent *event)
{
    if (_buttons.isEmpty()) {
        QWidget::contextMenuEvent(event);
        return;
    }
    if (_open)
        close();
    else
        open();
    event->accept();
}

bool SwipeRow::eventFilter(QObject *watched, QEvent *event)
{
    // The content sits in no layout, so its wish for a new size has to be passed on to the row's
    // own parent by hand.
    if (watched == _content && event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QWidget::eventFilter(watched, event);
}
