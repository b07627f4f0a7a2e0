/*
 * Paints statement rows in six columns inside a scroll area, with a separate header widget that
 * borrows the same column positions. setRows() measures the three amount columns over the whole
 * list, adjusts the scroll range and announces new widths through columnsChanged(), which repaints
 * the header. columns() turns a width into left edges and widths and is the one place where the
 * layout is worked out; both paint methods call it. Widths are measured with the amount fonts used
 * for painting, so the two must stay the same.
 */
#include "screens/money/statement_table.h"

#include "widgets/shown_text.h"
#include "widgets/theme/theme.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QScrollBar>

#include <cmath>

namespace {

// The width the widest of the rows' `field` texts needs. Each text is summed
// from its characters' advances (amounts repeat a dozen characters, so ten
// thousand rows take milliseconds where shaping every text takes a tenth of a
// second), and the widest is shaped as well.
qreal widestText(const QList<StatementRow> &rows, QString StatementRow::*field, const QFontMetricsF &metrics)
{
    // Advances are cached for the length of one call: ASCII in an array where -1 means not
    // measured yet, other characters in the hash.
    std::array<qreal, 128> ascii;
    ascii.fill(-1);
    QHash<char16_t, qreal> others;
    const auto advance = [&](QChar c) {
        const char16_t u = c.unicode();
        if (u < ascii.size()) {
            if (ascii[u] < 0)
                ascii[u] = metrics.horizontalAdvance(c);
            return ascii[u];
        }
        auto it = others.constFind(u);
        if (it == others.cend())
            it = others.insert(u, metrics.horizontalAdvance(c));
        return *it;
    };
    qreal best = 0;
    const QString *widest = nullptr;
    for (const StatementRow &row : rows) {
        const QString &text = row.*field;
        qreal sum = 0;
        for (const QChar c : text)
            sum += advance(c);
        // The pointer refers into `rows`, which does not change during the loop. Equal sums keep
        // the first text found.
        if (sum > best) {
            best = sum;
            widest = &text;
        }
    }
    // Kerning can make the shaped width differ from the sum, so the larger of the two counts.
    // Without rows, or with empty texts alone, the result is 0.
    return widest ? qMax(best, metrics.horizontalAdvance(*widest)) : 0;
}

}  // namespace

StatementTable::StatementTable(QWidget *parent, const theme::StatementTableStyle &st)
    : QAbstractScrollArea(parent),
      _st(st),
      _dateFont(theme::font(st.date)),
      _itemFont(theme::font(st.item)),
      _summaryFont(theme::font(st.summary)),
      _amountFont(theme::font(st.amount)),
      _balanceFont(theme::font(st.balance))
{
    setObjectName(QStringLiteral("statementTable"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(_st.rowHeight);
    // Starts at the style's minimum, so columns() gives usable positions before the first
    // setRows().
    _amountWidths.fill(_st.amountColumn);
}

void StatementTable::setRows(QList<StatementRow> rows)
{
    _rows = std::move(rows);
    const std::array<int, 3> before = _amountWidths;
    measureAmounts();
    updateScrollBar();
    viewport()->update();
    // Emitted last, when rows, widths and scroll range already fit together, because a listener
    // may call columns() at once.
    if (_amountWidths != before)
        Q_EMIT columnsChanged();
}

void StatementTable::measureAmounts()
{
    // Over every row, not the ones in view, so the columns stand still while scrolling.
    const qreal widest[3] = {widestText(_rows, &StatementRow::income, QFontMetricsF(_amountFont)),
                             widestText(_rows, &StatementRow::expense, QFontMetricsF(_amountFont)),
                             widestText(_rows, &StatementRow::balance, QFontMetricsF(_balanceFont))};
    // One pixel more for kerning in a text that was only summed.
    for (int i = 0; i < 3; ++i)
        _amountWidths[i] = qMax(_st.amountColumn, int(std::ceil(widest[i])) + 1 + _st.cellPadding);
}

QList<StatementTable::Column> StatementTable::columns(int width) const
{
    // With the default style, a width of 320 leaves 296 inside the side padding. Three amounts of
    // 80 take 240, and the remaining 56 is split into three columns of 18, with 2 pixels left over
    // at the right. If the amounts need more than there is, the flexible columns shrink to 0.
    const int inner = qMax(0, width - 2 * _st.sidePadding);
    const int amounts = _amountWidths[0] + _amountWidths[1] + _amountWidths[2];
    const int flexible = qMax(0, inner - amounts) / 3;
    QList<Column> out;
    int x = _st.sidePadding;
    for (int i = 0; i < 3; ++i) {
        out.append({x, flexible});
        x += flexible;
    }
    for (const int amountWidth : _amountWidths) {
        out.append({x, amountWidth});
        x += amountWidth;
    }
    return out;
}

void StatementTable::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBar();
}

void StatementTable::updateScrollBar()
{
    const int total = int(_rows.size()) * _st.rowHeight;
    QScrollBar *bar = verticalScrollBar();
    bar->setPageStep(viewport()->height());
    // Thirty rows of 40 in a viewport of 500 give a range of 0 to 700. Rows that fit give 0 to 0,
    // which leaves nothing to scroll.
    bar->setRange(0, qMax(0, total - viewport()->height()));
}

void StatementTable::paintEvent(QPaintEvent *)
{
    QPainter p(viewport());
    const int top = verticalScrollBar()->value();
    const int h = _st.rowHeight;
    // With rows of 40, an offset of 100 and a height of 200, rows 2 to 7 are painted, the first at
    // y = -20. An empty list makes `last` -1, so the loop does not run.
    const int first = top / h;
    const int last = qMin(int(_rows.size()) - 1, (top + viewport()->height()) / h);
    const QList<Column> cols = columns(viewport()->width());
    const int pad = _st.cellPadding;
    auto cell =
        [&](int y, int column, const QString &text, const QFont &font, const QColor &color, Qt::Alignment align) {
        const Column c = cols.at(column);
        // Half the padding goes to each side, which uses up exactly the cellPadding that
        // measureAmounts() added to the text width.
        const QRect r(c.x + pad / 2, y, qMax(0, c.width - pad), h);
        p.setFont(font);
        p.setPen(color);
        p.drawText(r, align | Qt::AlignVCenter, ui::elided(QFontMetrics(font), text, r.width()));
    };
    for (int i = first; i <= last; ++i) {
        const StatementRow &row = _rows.at(i);
        const int y = i * h - top;
        cell(y, 0, row.date, _dateFont, _st.date.color, Qt::AlignLeft);
        cell(y, 1, row.item, _itemFont, _st.item.color, Qt::AlignLeft);
        cell(y, 2, row.summary, _summaryFont, _st.summary.color, Qt::AlignLeft);
        cell(y, 3, row.income, _amountFont, _st.income, Qt::AlignRight);
        cell(y, 4, row.expense, _amountFont, _st.expense, Qt::AlignRight);
        cell(y, 5, row.balance, _balanceFont, _st.balance.color, Qt::AlignRight);
        p.setPen(QPen(_st.rule.color(), _st.ruleWidth));
        p.drawLine(0, y + h - 1, viewport()->width(), y + h - 1);
    }
}

// Keeps a plain pointer to the table, so the table has to exist whenever the header paints.
StatementHeader::StatementHeader(const StatementTable *table, QWidget *parent, const theme::StatementTableStyle &st)
    : QWidget(parent), _table(table), _st(st)
{
    setObjectName(QStringLiteral("statementHeader"));
    setFixedHeight(_st.headerHeight);
    connect(table, &StatementTable::columnsChanged, this, qOverload<>(&QWidget::update));
}

QSize StatementHeader::sizeHint() const
{
    return QSize(_st.widthHint, _st.headerHeight);
}

void StatementHeader::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), _st.headerBand.color());
    p.setFont(theme::font(_st.header));
    p.setPen(_st.header.color.color());
    static const QStringList names{QStringLiteral("日期"), QStringLiteral("项目"), QStringLiteral("摘要"),
                                   QStringLiteral("收入"), QStringLiteral("支出"), QStringLiteral("余额")};
    // The table's own columns, so header and rows line up (its scroll bar aside).
    const QList<StatementTable::Column> cols = _table->columns(_table->viewport()->width());
    for (int i = 0; i < names.size(); ++i) {
        // The same inset as the cells in the table's paintEvent(); change both together or the
        // names shift against the rows.
        const QRect r(cols.at(i).x + _st.cellPadding / 2, 0, qMax(0, cols.at(i).width - _st.cellPadding), height());
        p.drawText(r, (i < 3 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter, names.at(i));
    }
}
