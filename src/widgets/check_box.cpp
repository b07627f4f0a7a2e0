/*
 * Paints check boxes from a style's sizes and colours instead of through the platform style.
 * paintCheckMark() draws just the box and restores the painter after it, while CheckBox places
 * that box, a focus ring and a label around it. sizeHint() and paintEvent() lay out the same row
 * of ring, box, gap and label, so a change to one needs the same change in the other.
 */
#include "widgets/check_box.h"

#include "widgets/shown_text.h"
#include "widgets/theme/icons.h"
#include "widgets/theme/theme.h"

#include <QPainter>

#include <algorithm>

void paintCheckMark(QPainter &p, const QRectF &box, bool checked, const theme::CheckBoxStyle &st)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (checked) {
        p.setPen(Qt::NoPen);
        p.setBrush(st.on.color());
        p.drawRoundedRect(box, st.radius, st.radius);
        const int inset = st.markInset;
        icons::icon(icons::Icon::Check, st.mark).paint(&p, box.toRect().adjusted(inset, inset, -inset, -inset));
    } else {
        // A pen straddles its path, so the path moves in by half the outline: 1 px for an outline
        // of 2, which keeps the stroke inside `box`.
        const qreal half = st.outline / 2.0;
        p.setPen(QPen(st.off.color(), st.outline));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box.adjusted(half, half, -half, -half), st.radius, st.radius);
    }
    p.restore();
}

CheckBox::CheckBox(const QString &text, const theme::TextStyle &label, QWidget *parent, const theme::CheckBoxStyle &st)
    : QCheckBox(text, parent), _st(st), _textColor(label.color)
{
    setFont(theme::font(label));
    setCursor(Qt::PointingHandCursor);
}

QSize CheckBox::sizeHint() const
{
    const QFontMetrics metrics(font());
    const int ring = 2 * _st.focusRing;
    const int textWidth = text().isEmpty() ? 0 : _st.gap + metrics.horizontalAdvance(ui::shownText(text()));
    return {ring + _st.box + textWidth, std::max(_st.box + ring, metrics.height())};
}

bool CheckBox::hitButton(const QPoint &pos) const
{
    return rect().contains(pos);
}

void CheckBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (!isEnabled())
        p.setOpacity(_st.disabledOpacity);
    const int ring = _st.focusRing;
    const QRectF box(ring, (height() - _st.box) / 2.0, _st.box, _st.box);
    paintCheckMark(p, box, isChecked(), _st);
    // The ring marks keyboard focus only, as the platform styles do.
    if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(_st.on.color(), ring));
        p.setBrush(Qt::NoBrush);
        // With a ring of 2 the path lies 1 px outside the box, and the stroke fills the 2 px
        // margin that sizeHint() reserves.
        const qreal out = ring / 2.0;
        p.drawRoundedRect(box.adjusted(-out, -out, out, out), _st.radius + out, _st.radius + out);
    }
    if (text().isEmpty())
        return;
    p.setPen(_textColor.color());
    const int x = ring + _st.box + _st.gap;
    p.drawText(QRect(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               ui::shownText(text()));
}
