#pragma once

#include "models/account_statement.h"
#include "models/date_range.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>

#include <optional>

class AppStores;
class PageAppBar;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QToolButton;
class StatementTable;
class TimeRangeSelector;

// One account's statement for a period: 期初, 收入, 支出 and 期末 as the server
// computes them, then one row per booking with its running balance, filtered
// by a search text. Only the latest load applies its reply.
class AccountStatementScreen : public QWidget {
    Q_OBJECT
public:
    AccountStatementScreen(AppStores &stores, QString accountId, QString accountName,
                           std::optional<QString> accountIcon, QWidget *parent = nullptr);

    QCoro::Task<void> _loadStatement();
    void _onRangeChanged(const DateRange &range);
    // The statement's entries that the search keeps, in the server's order.
    QList<StatementRow> _filteredRows() const;
    void setSearch(const QString &text);

    DateRange range() const { return _range; }
    const std::optional<AccountStatement> &statement() const { return _statement; }
    bool isLoading() const { return _loading; }
    QString title() const;

    PageAppBar *appBar() const { return _bar; }
    TimeRangeSelector *rangeSelector() const { return _selector; }
    QLineEdit *searchField() const { return _search; }
    QToolButton *searchClear() const { return _searchClear; }
    StatementTable *table() const { return _table; }
    // The four summary values ("期初", "收入", "支出", "期末") as shown.
    QString summaryText(const QString &label) const;
    // "暂无流水数据", "无匹配记录" or "该时段无流水" when shown, else "".
    QString messageText() const;

Q_SIGNALS:
    void loaded();

private:
    QWidget *_makeLoadingPage();
    QWidget *_makeBody();
    QWidget *_makeSearchBox(QWidget *top);
    QWidget *_makeSummary(QWidget *top);
    void refresh();
    void leave();
    void startLoad();

    AppStores &_stores;
    QString _accountId;
    QString _accountName;
    std::optional<QString> _accountIcon;
    DateRange _range;
    std::optional<AccountStatement> _statement;
    bool _loading = true;
    QString _searchText;
    quint64 _loadGeneration = 0;

    PageAppBar *_bar;
    QStackedWidget *_pages;
    QLabel *_none;
    TimeRangeSelector *_selector;
    QLineEdit *_search;
    QToolButton *_searchClear;
    QList<QLabel *> _summaryValues;
    StatementTable *_table;
    QLabel *_empty;
    QStackedWidget *_tableOrEmpty;
};
