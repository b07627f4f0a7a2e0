#pragma once

#include "models/statement_rows.h"
#include "screens/money/money_styles.h"

#include <QAbstractScrollArea>
#include <QList>

#include <array>

// The rows of an account statement under the columns 日期, 项目, 摘要 (equal
// shares of the width) and 收入, 支出, 余额 (right-aligned, each as wide as
// its widest amount needs and never narrower than the style's width, so no
// amount is cut). Only the rows in view are painted, so long statements
// scroll smoothly.
class StatementTable : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit StatementTable(QWidget *parent = nullptr, const theme::StatementTableStyle &st = st::statementTable);

    void setRows(QList<StatementRow> rows);
    const QList<StatementRow> &rows() const { return _rows; }
    int rowHeight() const { return _st.rowHeight; }

    // Where the columns stand in a row of `width` (left edge and width each).
    struct Column {
        int x;
        int width;
    };
    QList<Column> columns(int width) const;

Q_SIGNALS:
    // The amount columns took other widths (new rows).
    void columnsChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void updateScrollBar();
    void measureAmounts();

    const theme::StatementTableStyle &_st;
    QList<StatementRow> _rows;
    std::array<int, 3> _amountWidths;
    QFont _dateFont;
    QFont _itemFont;
    QFont _summaryFont;
    QFont _amountFont;
    QFont _balanceFont;
};

// The band above the table with the column names.
class StatementHeader : public QWidget {
    Q_OBJECT
public:
    explicit StatementHeader(const StatementTable *table, QWidget *parent = nullptr,
                             const theme::StatementTableStyle &st = st::statementTable);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const StatementTable *_table;
    const theme::StatementTableStyle &_st;
};
