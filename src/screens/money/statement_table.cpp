#include "screens/money/statement_table.h"

#include "widgets/shown_text.h"
#include "widgets/theme/theme.h"

#include <QPainter>
#include <QScrollBar>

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
}

void StatementTable::setRows(QList<StatementRow> rows)
{
    _rows = std::move(rows);
    updateScrollBar();
    viewport()->update();
}

QList<StatementTable::Column> StatementTable::columns(int width) const
{
    const int inner = qMax(0, width - 2 * _st.sidePadding);
    const int flexible = qMax(0, inner - 3 * _st.amountColumn) / 3;
    QList<Column> out;
    int x = _st.sidePadding;
    for (int i = 0; i < 3; ++i) {
        out.append({x, flexible});
        x += flexible;
    }
    for (int i = 0; i < 3; ++i) {
        out.append({x, _st.amountColumn});
        x += _st.amountColumn;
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
    bar->setRange(0, qMax(0, total - viewport()->height()));
}

void StatementTable::paintEvent(QPaintEvent *)
{
    QPainter p(viewport());
    const int top = verticalScrollBar()->value();
    const int h = _st.rowHeight;
    const int first = top / h;
    const int last = qMin(int(_rows.size()) - 1, (top + viewport()->height()) / h);
    const QList<Column> cols = columns(viewport()->width());
    const int pad = _st.cellPadding;
    auto cell =
        [&](int y, int column, const QString &text, const QFont &font, const QColor &color, Qt::Alignment align) {
        const Column c = cols.at(column);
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

StatementHeader::StatementHeader(const StatementTable *table, QWidget *parent, const theme::StatementTableStyle &st)
    : QWidget(parent), _table(table), _st(st)
{
    setObjectName(QStringLiteral("statementHeader"));
    setFixedHeight(_st.headerHeight);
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
        const QRect r(cols.at(i).x + _st.cellPadding / 2, 0, qMax(0, cols.at(i).width - _st.cellPadding), height());
        p.drawText(r, (i < 3 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter, names.at(i));
    }
}
