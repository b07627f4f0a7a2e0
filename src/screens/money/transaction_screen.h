#pragma once

#include "models/account.h"
#include "models/date_range.h"
#include "models/person.h"
#include "models/task_overview.h"
#include "models/transaction.h"
#include "models/transaction_category.h"
#include "utils/colors/palette.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QModelIndex>
#include <QWidget>

#include <functional>
#include <optional>

class AppStores;
class FloatingActionButton;
class OfflineBanner;
class QAbstractButton;
class QLabel;
class QStackedWidget;
class QVBoxLayout;
class SwipeListView;
class TimeRangeSelector;
class TransactionListModel;
class TransactionRowDelegate;
struct TransactionListRow;

// The money tab (记账): a header with the statistics and accounts buttons, the
// period chooser, the period's summary, and every transaction the money store
// holds as a swipeable row; the floating "+" opens the entry page.
class TransactionScreen : public QWidget {
    Q_OBJECT
public:
    using Range = DateRange;
    // Income, expense and transfers of a period, in cents; none for a sum
    // too large to hold (or one holding such an amount).
    struct Summary {
        std::optional<qint64> incomeCents = 0;
        std::optional<qint64> expenseCents = 0;
        int transferCount = 0;
        std::optional<qint64> transferCents = 0;
        std::optional<qint64> balanceCents() const;
    };
    // The statistics page for a first period, and the accounts page. The
    // buttons stay disabled until their page can be built.
    using StatsPageFactory = std::function<QWidget *(Range range)>;
    using AccountsPageFactory = std::function<QWidget *()>;

    explicit TransactionScreen(AppStores &stores, QWidget *parent = nullptr);
    ~TransactionScreen() override;

    void setStatsPageFactory(StatsPageFactory factory);
    void setAccountsPageFactory(AccountsPageFactory factory);

    const Range &range() const { return _range; }
    const std::optional<QDateTime> &earliestDate() const { return _earliestDate; }
    // A range the period chooser reports.
    void onPeriodChanged(const Range &range);
    TimeRangeSelector *periodChooser() const { return _period; }

    QCoro::Task<void> _loadData();
    // Reloads the transactions of the period only, as a pull does.
    void _refreshFromPull();
    void _openCreateSheet();
    void _openEditSheet(const Transaction &transaction);
    QCoro::Task<void> _confirmDeleteTransaction(Transaction transaction);
    // True while a load started by this tab runs.
    bool isLoading() const { return _loads > 0; }

    // The list, and where a shown transaction stands in it, by id.
    SwipeListView *listView() const { return _listView; }
    QModelIndex indexFor(const QString &id) const;
    // What the row of a shown transaction shows; null when it is not shown.
    const TransactionListRow *rowFor(const QString &id) const;
    QStringList shownIds() const;
    QAbstractButton *statsButton() const { return _stats; }
    QAbstractButton *accountsButton() const { return _accounts; }
    FloatingActionButton *addButton() const { return _fab; }
    QString balanceText() const;
    QString incomeText() const;
    QString expenseText() const;
    // "" while the period has no transfer.
    QString transferText() const;
    QString emptyText() const;

    static Summary summarize(const QList<Transaction> &transactions, const Range &range);
    // A row's title: "<from> → <to>" or "转账" for a transfer, else the
    // category's name or the type's label.
    static QString _categoryName(const Transaction &t, const QList<TransactionCategory> &categories,
                                 const QList<Account> &accounts);
    // The people of a record by the store's names by id, without a walk of the people per id.
    static QString _personLabel(const Transaction &t, const PersonNames &names);
    static QString _directionLabel(const QString &direction);
    // The first day of `now`'s month at 00:00 to `now`.
    static Range initialRange(const QDateTime &now);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildHeader();
    QWidget *buildSummary();
    QVBoxLayout *_makeBalanceColumn(QWidget *body);
    void _addSumLine(QVBoxLayout *right, QWidget *body, const QString &label, const theme::ColorToken &color,
                     QLabel *&value);
    QWidget *_makeTransferRow(QWidget *body);
    QWidget *_makeSpinnerPage();
    QWidget *_makeListView();
    void _makeListHeader();
    void _connectSignals();
    void buildFab();
    void rebuild();
    void updateSummary();
    void updateList();
    bool isInitialMonth() const;
    void fitRows();
    void fitHeader();
    void onAction(const QModelIndex &index, const QString &key);
    QCoro::Task<void> loadOnce();

    AppStores &_stores;
    Range _range;
    std::optional<QDateTime> _earliestDate;
    StatsPageFactory _statsFactory;
    AccountsPageFactory _accountsFactory;
    int _loads = 0;
    bool _started = false;
    double _fabRight = 0;
    double _fabBottom = 0;

    QWidget *_column = nullptr;
    QAbstractButton *_stats = nullptr;
    QAbstractButton *_accounts = nullptr;
    QStackedWidget *_body = nullptr;
    SwipeListView *_listView = nullptr;
    TransactionListModel *_model = nullptr;
    TransactionRowDelegate *_delegate = nullptr;
    QWidget *_header = nullptr;
    int _headerHeight = -1;
    OfflineBanner *_offline = nullptr;
    TimeRangeSelector *_period = nullptr;
    QLabel *_balance = nullptr;
    QLabel *_income = nullptr;
    QLabel *_expense = nullptr;
    QWidget *_transferRow = nullptr;
    QLabel *_transfer = nullptr;
    QLabel *_empty = nullptr;
    QStringList _shownIds;
    FloatingActionButton *_fab = nullptr;
};
