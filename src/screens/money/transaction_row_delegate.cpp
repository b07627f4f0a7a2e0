/*
 * Measures and paints the rows of the money list. fit() turns the font scale and list width into
 * fonts and cached text heights; sizeHint() adds those heights up to a row height, and paintRow()
 * places its columns with the same figures, so the two must change together. Whoever calls fit()
 * has to lay the view out again when it returns true, because the view may hold heights from the
 * old fonts. The header row is only measured here, from its widget, and nothing is painted for it.
 */
#include "screens/money/transaction_row_delegate.h"

#include "screens/money/money_entry_styles.h"
#include "screens/money/transaction_list_model.h"
#include "widgets/shown_text.h"
#include "widgets/swipe_list_view.h"
#include "widgets/theme/theme.h"

#include <QFontMetrics>
#include <QPainter>
#include <QWidget>

#include <algorithm>

namespace {

const theme::MoneyTabStyle &kSt = st::moneyTab;

// The height of one line of text as a label lays it out.
int lineHeight(const QFont &font)
{
    // The sample mixes a Chinese character with Latin letters, one of them with a descender, so
    // the height suits mixed text and does not vary with what a row says.
    return QFontMetrics(font)
        .boundingRect(QRect(0, 0, 4096, 4096), Qt::TextSingleLine, QStringLiteral("字Ag"))
        .height();
}

QColor directionColor(const QString &direction)
{
    // Any word other than these two, an unknown one included, takes the expense colour.
    if (direction == QLatin1String("income"))
        return palette::success.color();
    if (direction == QLatin1String("transfer"))
        return palette::primary.color();
    return palette::error.color();
}

void drawLine(QPainter &p, const QRect &box, const QFont &font, const QColor &color, const QString &text,
              Qt::Alignment align = Qt::AlignLeft)
{
    p.setFont(font);
    p.setPen(color);
    p.drawText(box, align | Qt::AlignVCenter, ui::elided(QFontMetrics(font), text, box.width()));
}

}  // namespace

TransactionRowDelegate::TransactionRowDelegate(SwipeListView *view, const TransactionListModel *model, QWidget *header)
    : SwipeListDelegate(view), _model(model), _header(header)
{
    // _scale starts at 0, so this first call cannot return early: the fonts and heights are set
    // before the view asks for a size.
    fit(1.0, view->viewport()->width());
}

bool TransactionRowDelegate::fit(double scale, int width)
{
    // Narrow: side columns under the style's width use fixed small fonts.
    const bool narrow = (width - kSt.rowPadding.left() - kSt.rowPadding.right()) * 0.3 < kSt.rowNarrowColumn;
    // The width matters only through the narrow flag. A resize that stays on one side of the
    // threshold changes nothing here and costs no new layout.
    if (scale == _scale && narrow == _narrow)
        return false;
    _scale = scale;
    _narrow = narrow;
    _date = narrow ? theme::font(kSt.rowNarrowDateSize, QFont::DemiBold)
                   : theme::font(kSt.rowDateSize, QFont::DemiBold, scale);
    // This has to precede the lineHeight() calls below, since the hint can change which font is
    // matched and so its height.
    _date.setStyleHint(QFont::Monospace);
    _direction = theme::font(kSt.rowDirectionSize, QFont::Normal, scale);
    _title = theme::font(kSt.rowTitle, scale);
    _subtitle = theme::font(kSt.rowSubtitle, scale);
    _amount =
        narrow ? theme::font(kSt.rowNarrowAmountSize, QFont::Bold) : theme::font(kSt.rowAmountSize, QFont::Bold, scale);
    // In a narrow list both amount fonts are the same, so the length of an amount makes no
    // difference there.
    _longAmount = narrow ? _amount : theme::font(kSt.rowLongAmountSize, QFont::Bold);
    _leftHeight = lineHeight(_date) + theme::metrics::space2 + lineHeight(_direction);
    _titleHeight = lineHeight(_title);
    _subtitleHeight = lineHeight(_subtitle);
    // The taller of the two amount fonts counts for each row, so row height does not depend on how
    // long the amount is.
    _amountHeight = std::max(lineHeight(_amount), lineHeight(_longAmount));
    return true;
}

QSize TransactionRowDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const
{
    if (!index.isValid() || index.row() >= _model->rowCount())
        return {};
    const TransactionListRow &row = _model->rowAt(index.row());
    if (row.header)
        return QSize(0, _header ? _header->sizeHint().height() : 0);
    int middle = _titleHeight;
    if (!row.subtitle.isEmpty())
        middle += theme::metrics::space2 + _subtitleHeight;
    // The tallest of the three columns sets the height. A row without a subtitle is lower only if
    // its middle column was the tallest.
    const int content = std::max({_leftHeight, middle, _amountHeight});
    return QSize(0, kSt.rowPadding.top() + content + kSt.rowPadding.bottom() + kSt.gapAfterSummary);
}

void TransactionRowDelegate::paintRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index,
                                      bool hovered) const
{
    if (index.row() >= _model->rowCount())
        return;
    const TransactionListRow &row = _model->rowAt(index.row());
    if (row.header)
        return;
    QPainter &p = *painter;
    p.save();
    const QRect card = option.rect.adjusted(0, 0, 0, -kSt.gapAfterSummary);
    // The gap under the card shows the page, also while the row's pane is out.
    const int offset = view() ? view()->offsetOf(index) : 0;
    p.fillRect(QRect(option.rect.left(), card.bottom() + 1, option.rect.width() + offset, kSt.gapAfterSummary),
               palette::page.color());
    // Opaque: the row slides over its action pane.
    p.fillRect(card, palette::page.color());
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(palette::divider.color(), theme::metrics::hairline));
    p.setBrush(hovered ? palette::primaryTint.color() : palette::surface.color());
    // The half-pixel inset centres a one-pixel outline on whole pixels and keeps it inside the
    // card.
    p.drawRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), kSt.rowRadius, kSt.rowRadius);
    p.setRenderHint(QPainter::Antialiasing, false);

    const QRect inner = card.marginsRemoved(kSt.rowPadding);
    const int gap = theme::metrics::space8;
    const int avail = std::max(0, inner.width() - 2 * gap);
    // Integer division rounds the first two columns down and the third takes the rest: 305 pixels
    // give 91, 122 and 92, with none lost.
    const int w1 = avail * 3 / 10;
    const int w2 = avail * 4 / 10;
    const int w3 = avail - w1 - w2;
    const QColor color = directionColor(row.direction);

    // Centres a block of the given height in the card, so a lone title sits level with the middle
    // of the date and direction pair.
    auto column = [&](int x, int w, int height) {
        return QRect(x, inner.top() + (inner.height() - height) / 2, w, height);
    };
    const int dateH = lineHeight(_date);
    const QRect left = column(inner.left(), w1, _leftHeight);
    drawLine(p, QRect(left.left(), left.top(), w1, dateH), _date, palette::text.color(), row.date);
    drawLine(p,
             QRect(left.left(), left.top() + dateH + theme::metrics::space2, w1,
                   _leftHeight - dateH - theme::metrics::space2),
             _direction, color, row.directionLabel);

    const int middleH = _titleHeight + (row.subtitle.isEmpty() ? 0 : theme::metrics::space2 + _subtitleHeight);
    const QRect middle = column(inner.left() + w1 + gap, w2, middleH);
    drawLine(p, QRect(middle.left(), middle.top(), w2, _titleHeight), _title, kSt.rowTitle.color.color(), row.title);
    if (!row.subtitle.isEmpty())
        drawLine(p, QRect(middle.left(), middle.top() + _titleHeight + theme::metrics::space2, w2, _subtitleHeight),
                 _subtitle, kSt.rowSubtitle.color.color(), row.subtitle);

    // The length is that of the formatted text, so a minus sign counts too: nine characters still
    // get the large font, ten get the smaller one.
    const QFont &amount = row.amount.size() < 10 ? _amount : _longAmount;
    drawLine(p, QRect(inner.left() + w1 + w2 + 2 * gap, inner.top(), w3, inner.height()), amount, color, row.amount,
             Qt::AlignRight);
    p.restore();
}
