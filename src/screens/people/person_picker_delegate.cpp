#include "screens/people/person_picker_delegate.h"

#include "screens/people/person_picker_model.h"
#include "widgets/check_box.h"
#include "widgets/shown_text.h"
#include "widgets/swipe_list_view.h"
#include "widgets/theme/icons.h"
#include "widgets/theme/theme.h"
#include "widgets/ui_context.h"

#include <QPainter>

namespace {

// The row's leading mark, from `x`; gives where the texts start.
int paintLeading(QPainter *p, const PersonPickerRow &row, int x, int cy, qreal scale)
{
    using namespace theme;
    switch (row.kind) {
    case PersonPickerRow::Kind::Check: {
        paintCheckMark(*p, QRectF(x + 3, cy - 9, st::checkBox.box, st::checkBox.box), row.selected);
        return x + 24 + 16;
    }
    case PersonPickerRow::Kind::Avatar: {
        p->setPen(Qt::NoPen);
        p->setBrush(palette::primaryTint.color());
        p->drawEllipse(QPointF(x + 18, cy), 18, 18);
        p->setPen(palette::primary.color());
        p->setFont(theme::font(14, QFont::Medium, scale));
        const QString initial = row.title.isEmpty() ? QStringLiteral("?") : row.title.left(1);
        p->drawText(QRectF(x, cy - 18, 36, 36), Qt::AlignCenter, initial);
        return x + 36 + 16;
    }
    case PersonPickerRow::Kind::None:
        icons::icon(icons::Icon::Block, palette::textHint).paint(p, QRect(x + 8, cy - 10, 20, 20));
        return x + 36 + 16;
    }
    return x;
}

// The name, and the company and title below it when there are any.
void paintTexts(QPainter *p, const PersonPickerRow &row, const QRect &r, int x, int cy, qreal scale)
{
    using namespace theme;
    const int trailing = row.kind == PersonPickerRow::Kind::Check ? 8 : 40;
    const int w = r.right() + 1 - x - trailing;
    p->setPen(palette::text.color());
    p->setFont(theme::font(metrics::fontBody, QFont::Normal, scale));
    const QFontMetrics fm(p->font());
    if (row.subtitle.isEmpty()) {
        p->drawText(QRect(x, r.top(), w, r.height()), Qt::AlignLeft | Qt::AlignVCenter, ui::elided(fm, row.title, w));
        return;
    }
    p->drawText(QRect(x, cy - fm.height() - 1, w, fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                ui::elided(fm, row.title, w));
    p->setPen(palette::textSecondary.color());
    p->setFont(theme::font(metrics::fontSmall, QFont::Normal, scale));
    const QFontMetrics sm(p->font());
    p->drawText(QRect(x, cy + 1, w, sm.height()), Qt::AlignLeft | Qt::AlignVCenter, ui::elided(sm, row.subtitle, w));
}

}  // namespace

PersonPickerDelegate::PersonPickerDelegate(SwipeListView *view, const PersonPickerModel &model)
    : SwipeListDelegate(view), _model(model)
{}

QSize PersonPickerDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const
{
    const bool twoLines =
        index.isValid() && index.row() < _model.rowCount() && !_model.rowAt(index.row()).subtitle.isEmpty();
    return {240, twoLines ? 56 : 48};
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
    if (row.selected && row.kind != PersonPickerRow::Kind::Check)
        p->fillRect(r, palette::primaryTint.color());
    else if (hovered)
        p->fillRect(r, palette::text.withOpacity(0.04));

    const int cy = r.top() + r.height() / 2;
    const int x = paintLeading(p, row, r.left() + 8, cy, scale);
    paintTexts(p, row, r, x, cy, scale);
    if (row.kind == PersonPickerRow::Kind::Avatar && row.selected)
        icons::icon(icons::Icon::Check, palette::primary).paint(p, QRect(r.right() + 1 - 32, cy - 10, 20, 20));
    p->restore();
}
