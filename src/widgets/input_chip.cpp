/*
 * Paints and sizes a chip by hand on top of QAbstractButton, which supplies clicking and checking.
 * The delete mark is a second target inside the same widget: deleteRect() defines it, hitButton()
 * cuts it out of the button, and the mouse handlers turn a press and release on it into
 * deleteRequested(). sizeHint() and paintEvent() must reserve and use the same room, so a change
 * to one needs the other.
 */
#include "widgets/input_chip.h"

#include "widgets/shown_text.h"
#include "widgets/theme/icons.h"
#include "widgets/theme/theme.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

InputChip::InputChip(const QString &label, Kind kind, QWidget *parent, const theme::ChipStyle &st)
    : QAbstractButton(parent), _st(st), _kind(kind)
{
    setText(label);
    setAccessibleName(label);
    setCheckable(kind == Kind::Filter);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFont(theme::font(st.label));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void InputChip::setDeletable(bool deletable)
{
    _deletable = deletable;
    // The mark changes the width, so the layout has to ask for the size again.
    updateGeometry();
    update();
}

void InputChip::setLeadingIcon(const QIcon &icon)
{
    _leading = icon;
    updateGeometry();
    update();
}

int InputChip::leadingWidth() const
{
    const bool check = _kind == Kind::Filter && isChecked();
    return (check || !_leading.isNull()) ? _st.iconSize + _st.iconGap : 0;
}

// Reaches 4 pixels past the drawn mark on each side to be easier to hit. For a chip 100 wide with
// padding 12 and a mark of 16, the mark covers 78 to 94 and this rectangle 74 to 98. When not
// deletable it is empty and contains no point.
QRect InputChip::deleteRect() const
{
    if (!_deletable)
        return {};
    const int x = width() - _st.horizontalPadding / 2 - _st.deleteSize - 2;
    return QRect(x, (height() - _st.deleteSize) / 2, _st.deleteSize + 4, _st.deleteSize).adjusted(-2, -4, 2, 4);
}

QSize InputChip::sizeHint() const
{
    const int pad = _st.horizontalPadding;
    // The mark stands halfway into the end padding, so half of that is given back. With padding
    // 12, gap 4 and mark 16, 4 + 16 - 6 + 12 = 26 pixels follow the label.
    const int trailing = _deletable ? _st.iconGap + _st.deleteSize - pad / 2 : 0;
    // A filter chip keeps room for its check, so selecting it does not move its neighbours.
    const int leading = _kind == Kind::Filter || !_leading.isNull() ? _st.iconSize + _st.iconGap : 0;
    return QSize(pad + leading + fontMetrics().horizontalAdvance(text()) + trailing + pad, _st.height);
}

QSize InputChip::minimumSizeHint() const
{
    return sizeHint();
}

void InputChip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool selected = _kind == Kind::Filter && isChecked();
    // The half pixel inset puts a 1 pixel outline on whole pixels and keeps it from being cut off
    // at the edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(selected ? QPen(Qt::NoPen) : QPen(_st.border.color(), _st.outline));
    p.setBrush(selected ? _st.selectedFill.withOpacity(_st.selectedOpacity) : _st.background.color());
    p.drawRoundedRect(box, _st.radius, _st.radius);
    if (underMouse() || isDown() || theme::hasKeyboardFocus(this)) {
        p.setPen(Qt::NoPen);
        // A press shows as a tint half as strong again as hover or keyboard focus.
        p.setBrush(_st.hover.withOpacity(isDown() ? _st.hoverOpacity * 1.5 : _st.hoverOpacity));
        p.drawRoundedRect(box, _st.radius, _st.radius);
    }

    const QColor ink = (selected ? _st.selectedText : _st.label.color).color();
    int x = _st.horizontalPadding;
    const int iconY = (height() - _st.iconSize) / 2;
    // The check takes the place of a leading icon while the chip is selected.
    if (selected) {
        p.drawPixmap(x, iconY, icons::tinted(icons::glyph(icons::Icon::Check), ink, _st.iconSize, devicePixelRatioF()));
        x += _st.iconSize + _st.iconGap;
    } else if (!_leading.isNull()) {
        p.drawPixmap(x, iconY, icons::tinted(_leading, _st.icon, _st.iconSize, devicePixelRatioF()));
        x += _st.iconSize + _st.iconGap;
    } else if (_kind == Kind::Filter) {
        // Unselected filter chips centre their label in the room kept for the check.
        x += (_st.iconSize + _st.iconGap) / 2;
    }
    const int right = _deletable ? deleteRect().left() : width() - _st.horizontalPadding;
    p.setFont(font());
    p.setPen(ink);
    // Never negative, even when the chip is squeezed narrower than its padding and icons.
    const int room = qMax(0, right - x + _st.labelOverhang);
    p.drawText(QRect(x, 0, room, height()), Qt::AlignLeft | Qt::AlignVCenter, ui::elided(fontMetrics(), text(), room));
    if (_deletable) {
        const QRect d = deleteRect();
        const int y = (height() - _st.deleteSize) / 2;
        p.drawPixmap(
            d.center().x() - _st.deleteSize / 2 + 1, y,
            icons::tinted(icons::glyph(icons::Icon::Close), _st.deleteColor, _st.deleteSize, devicePixelRatioF()));
    }
}

// QAbstractButton asks this before it treats a position as a press or click, so the delete area
// neither clicks nor toggles the chip.
bool InputChip::hitButton(const QPoint &pos) const
{
    return rect().contains(pos) && !deleteRect().contains(pos);
}

void InputChip::mousePressEvent(QMouseEvent *event)
{
    // Kept from the base class so that the chip does not look pressed while its mark is held.
    if (event->button() == Qt::LeftButton && deleteRect().contains(event->position().toPoint())) {
        _deletePressed = true;
        event->accept();
        return;
    }
    QAbstractButton::mousePressEvent(event);
}

void InputChip::mouseReleaseEvent(QMouseEvent *event)
{
    if (_deletePressed && event->button() == Qt::LeftButton) {
        _deletePressed = false;
        event->accept();
        // Releasing outside the mark cancels the deletion, and the release is still swallowed
        // because the base class saw no press.
        if (deleteRect().contains(event->position().toPoint()))
            Q_EMIT deleteRequested();
        return;
    }
    QAbstractButton::mouseReleaseEvent(event);
}

void InputChip::keyPressEvent(QKeyEvent *event)
{
    // Gives keyboard users the same deletion; other keys, such as Space to click, go on to the
    // base class.
    if (_deletable && (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace)) {
        Q_EMIT deleteRequested();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void InputChip::enterEvent(QEnterEvent *event)
{
    // The hover tint is painted from underMouse(), so entering and leaving both need a repaint.
    update();
    QAbstractButton::enterEvent(event);
}

void InputChip::leaveEvent(QEvent *event)
{
    update();
    QAbstractButton::leaveEvent(event);
}
