/*
 * Draws and measures the rows of a people drop-down from the model's data. The display text gives
 * the name and DetailRole the optional second line, which detailOf() can build from a person.
 * sizeHint() and paint() both test whether that detail is empty, and the two tests must agree or
 * two lines would be drawn into a one-line row.
 */
#include "screens/people/person_choice_delegate.h"

#include "models/person.h"
#include "screens/people/people_styles.h"
#include "widgets/shown_text.h"
#include "widgets/theme/theme.h"

#include <QPainter>
#include <QStringList>

namespace {

const theme::PersonChoiceRowStyle &kSt = st::personChoiceRow;

}  // namespace

QString PersonChoiceDelegate::detailOf(const Person &record)
{
    QStringList parts;
    // Values are trimmed before the test, so a phone of blanks adds no dangling separator: company
    // "Acme" with phone " " gives just "Acme".
    for (const QString &text : {record.company(), record.phone()})
        if (const QString part = text.trimmed(); !part.isEmpty())
            parts << part;
    return parts.join(QStringLiteral(" · "));
}

QSize PersonChoiceDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const
{
    const bool twoLines = !index.data(DetailRole).toString().isEmpty();
    return {kSt.widthHint, twoLines ? kSt.twoLineHeight : kSt.height};
}

void PersonChoiceDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    using namespace theme;
    const QRect r = option.rect;
    p->save();
    // Selection is tested first, so a selected row under the mouse keeps the selection tint.
    if (option.state & QStyle::State_Selected)
        p->fillRect(r, palette::primaryTint.color());
    else if (option.state & QStyle::State_MouseOver)
        p->fillRect(r, palette::text.withOpacity(kSt.hoverOpacity));
    const int x = r.left() + kSt.paddingX;
    const int w = qMax(0, r.width() - 2 * kSt.paddingX);
    const QString name = index.data(Qt::DisplayRole).toString();
    const QString detail = index.data(DetailRole).toString();
    p->setPen(kSt.name.color.color());
    p->setFont(theme::font(kSt.name));
    const QFontMetrics fm(p->font());
    if (detail.isEmpty()) {
        p->drawText(QRect(x, r.top(), w, r.height()), Qt::AlignLeft | Qt::AlignVCenter, ui::elided(fm, name, w));
        p->restore();
        return;
    }
    // The two lines sit around the row's middle: in a row with top 0 and height 48, cy is 24, the
    // name ends lineGap above it and the detail starts lineGap below.
    const int cy = r.top() + r.height() / 2;
    p->drawText(QRect(x, cy - fm.height() - kSt.lineGap, w, fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                ui::elided(fm, name, w));
    p->setPen(kSt.detail.color.color());
    p->setFont(theme::font(kSt.detail));
    const QFontMetrics dm(p->font());
    p->drawText(QRect(x, cy + kSt.lineGap, w, dm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                ui::elided(dm, detail, w));
    p->restore();
}
