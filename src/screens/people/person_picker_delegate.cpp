/*
 * Paints one row from left to right: a leading mark, then the texts, then a tick at the far end of
 * a chosen avatar row. The leading step hands on the x where the texts start, so the two share
 * only that number and the row's centre line. Rows are read straight from the model by index. The
 * height told to the view depends on whether there is a subtitle, the same test that decides how
 * the texts are laid out, so the two must stay in step.
 */
#include "screens/people/person_picker_delegate.h"

#include "screens/people/people_styles.h"
#include "screens/people/person_picker_model.h"
#include "widgets/check_box.h"
#include "widgets/shown_text.h"
#include "widgets/swipe_list_view.h"
#include "widgets/theme/icons.h"
#include "widgets/theme/theme.h"
#include "widgets/ui_context.h"

#include <QPainter>

namespace {

const theme::PersonPickerRowStyle &kSt = st::personPickerRow;

// The row's leading mark, from `x`; gives where the texts start.
int paintLeading(QPainter *p, const PersonPickerRow &row, int x, int cy, qreal scale)
{
    using namespace theme;
    switch (row.kind) {
    case PersonPickerRow::Kind::Check: {
        paintCheckMark(*p, QRectF(x + kSt.checkLeft, cy - kSt.checkRise, st::checkBox.box, st::checkBox.box),
                       row.selected);
        return x + kSt.checkSlot + kSt.textGap;
    }
    case PersonPickerRow::Kind::Avatar: {
        p->setPen(Qt::NoPen);
        p->setBrush(palette::primaryTint.color());
        const int radius = kSt.avatar / 2;
        p->drawEllipse(QPointF(x + radius, cy), radius, radius);
        p->setPen(kSt.initial.color.color());
        p->setFont(theme::font(kSt.initial, scale));
        const QString initial = row.title.isEmpty() ? QStringLiteral("?") : row.title.left(1);
        p->drawText(QRectF(x, cy - radius, kSt.avatar, kSt.avatar), Qt::AlignCenter, initial);
        return x + kSt.avatar + kSt.textGap;
    }
    case PersonPickerRow::Kind::None:
        // The icon is centred in a slot as wide as an avatar, so this row's text lines up with the
        // names in the avatar rows.
        icons::icon(icons::Icon::Block, palette::textHint)
            .paint(p, QRect(x + (kSt.avatar - kSt.noneIcon) / 2, cy - kSt.noneIcon / 2, kSt.noneIcon, kSt.noneIcon));
        return x + kSt.avatar + kSt.textGap;
    }
    return x;
}

// The name, and the company and title below it when there are any.
void paintTexts(QPainter *p, const PersonPickerRow &row, const QRect &r, int x, int cy, qreal scale)
{
    using namespace theme;
    // The room kept at the end depends on the kind of row and not on whether it is chosen, so
    // ticking a person does not change where the name is cut.
    const int trailing = row.kind == PersonPickerRow::Kind::Check ? kSt.trailingCheck : kSt.trailing;
    // QRect::right() is left + width - 1, hence the + 1: a row from 0 with a width of 360 has
    // right() 359 and ends at 360.
    const int w = r.right() + 1 - x - trailing;
    p->setPen(kSt.name.color.color());
    p->setFont(theme::font(kSt.name, scale));
    const QFontMetrics fm(p->font());
    if (row.subtitle.isEmpty()) {
        p->drawText(QRect(x, r.top(), w, r.height()), Qt::AlignLeft | Qt::AlignVCenter, ui::elided(fm, row.title, w));
        return;
    }
    // The name's box ends lineGap above the centre line and the subtitle's starts lineGap below
    // it, so the two boxes are 2 * lineGap apart in any font size.
    p->drawText(QRect(x, cy - fm.height() - kSt.lineGap, w, fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                ui::elided(fm, row.title, w));
    p->setPen(kSt.subtitle.color.color());
    p->setFont(theme::font(kSt.subtitle, scale));
    const QFontMetrics sm(p->font());
    p->drawText(QRect(x, cy + kSt.lineGap, w, sm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                ui::elided(sm, row.subtitle, w));
}

}  // namespace

PersonPickerDelegate::PersonPickerDelegate(SwipeListView *view, const PersonPickerModel &model)
    : SwipeListDelegate(view), _model(model)
{}

QSize PersonPickerDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const
{
    const bool twoLines =
        index.isValid() && index.row() < _model.rowCount() && !_model.rowAt(index.row()).subtitle.isEmpty();
    return {kSt.widthHint, twoLines ? kSt.twoLineHeight : kSt.height};
}

void PersonPickerDelegate::paintRow(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index,
                                    bool hovered) const
{
    using namespace theme;
    if (!index.isValid() || index.row() >= _model.rowCount())
        return;
    const PersonPickerRow &row = _model.rowAt(index.row());
    const QRect r = option.rect;
    const qreal scale = ui::fontScale(view());
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    // A checkbox row shows its choice in the box itself and keeps the hover tint; for the other
    // kinds the chosen tint wins over hovering.
    if (row.selected && row.kind != PersonPickerRow::Kind::Check)
        p->fillRect(r, palette::primaryTint.color());
    else if (hovered)
        p->fillRect(r, palette::text.withOpacity(kSt.hoverOpacity));

    const int cy = r.top() + r.height() / 2;
    const int x = paintLeading(p, row, r.left() + kSt.left, cy, scale);
    paintTexts(p, row, r, x, cy, scale);
    if (row.kind == PersonPickerRow::Kind::Avatar && row.selected)
        icons::icon(icons::Icon::Check, palette::primary)
            .paint(p, QRect(r.right() + 1 - kSt.tickRight, cy - kSt.tick / 2, kSt.tick, kSt.tick));
    p->restore();
}
