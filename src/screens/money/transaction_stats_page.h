#pragma once

#include "models/date_range.h"
#include "models/money_stats.h"
#include "models/transaction_category.h"
#include "models/transaction_stats_summary.h"
#include "screens/money/trend_chart.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QHash>
#include <QWidget>

#include <optional>

class AppStores;
class PageAppBar;
class PullRefreshArea;
class QHBoxLayout;
class QLabel;
class QToolButton;
class QVBoxLayout;
class SegmentedChoice;
class TimeRangeSelector;

// "统计分析": the period's income, expense and balance as the server sums
// them, the average expense per day and the ratio of expense to income, the
// six largest expense or income groups, and the trend chart (one summary
// request per period, sent one after the other). A load for a period the user
// has left stops and drops its results.
class TransactionStatsPage : public QWidget {
    Q_OBJECT
public:
    TransactionStatsPage(AppStores &stores, DateRange initialRange, QWidget *parent = nullptr);

    QCoro::Task<void> load();
    void onRangeChanged(const DateRange &range);
    void setCategoryDirection(const QString &direction);

    DateRange range() const { return _range; }
    bool isLoading() const { return _loading; }
    const std::optional<TransactionStatsSummary> &summary() const { return _summary; }
    const QList<TrendBucket> &trend() const { return _trend; }
    // Trend periods of the last load whose request failed (shown with the
    // figures they had before, or none).
    int failedBuckets() const { return _failedBuckets; }
    const std::optional<QDateTime> &earliestDate() const { return _earliestDate; }
    QString categoryDirection() const { return _categoryDirection; }
    // Periods answered so far / periods of the running trend.
    std::pair<int, int> trendProgress() const { return {_trendDone, _trendTotal}; }

    // A figure as shown ("收入", "支出", "结余", "日均支出", "收支比"); "" when not shown.
    QString figureText(const QString &label) const;
    // The category card's title, its rows ("name|amount|percent") or its empty text.
    QString categoryTitle() const;
    QStringList categoryRows() const;
    QString categoryEmptyText() const;
    QString trendTitle() const;

    PageAppBar *appBar() const { return _bar; }
    TimeRangeSelector *rangeSelector() const { return _selector; }
    QToolButton *refreshButton() const { return _refresh; }
    SegmentedChoice *directionToggle() const { return _toggle; }
    TrendChart *trendChart() const { return _chart; }
    QLabel *progressLabel() const { return _progress; }

Q_SIGNALS:
    void loaded();

private:
    void rebuild();
    void startLoad();
    void leave();
    QWidget *card(const QString &name);
    QWidget *buildSummaryCard();
    QWidget *buildCategoryCard();
    QHBoxLayout *_makeCategoryHeader(QWidget *box, bool expense, qreal scale);
    QVBoxLayout *_makeCategoryRows(const QList<money_stats::CategoryTotal> &groups, QWidget *box, qreal scale);
    QWidget *buildTrendCard();
    QCoro::Task<bool> loadTrend(quint64 generation);
    QCoro::Task<bool> _loadEarliestDate(quint64 generation);
    QCoro::Task<bool> _loadSummary(quint64 generation);

    AppStores &_stores;
    DateRange _range;
    bool _loading = true;
    std::optional<TransactionStatsSummary> _summary;
    QList<TransactionCategory> _categories;
    QList<money_stats::CategoryTotal> _expenseTop;
    QList<money_stats::CategoryTotal> _incomeTop;
    QList<TrendBucket> _trend;
    // The last figures each period was seen with, for a period whose request fails.
    QHash<QString, TrendBucket> _knownBuckets;
    int _failedBuckets = 0;
    QString _categoryDirection = QStringLiteral("expense");
    std::optional<QDateTime> _earliestDate;
    quint64 _loadGeneration = 0;
    int _trendDone = 0;
    int _trendTotal = 0;

    PageAppBar *_bar;
    QToolButton *_refresh;
    TimeRangeSelector *_selector;
    PullRefreshArea *_scroll;
    QWidget *_body;
    QVBoxLayout *_bodyLayout;
    QLabel *_progress = nullptr;
    SegmentedChoice *_toggle = nullptr;
    TrendChart *_chart = nullptr;
    QHash<QString, QLabel *> _figures;
    QLabel *_categoryTitle = nullptr;
    QStringList _categoryRows;
    QString _categoryEmpty;
    QLabel *_trendTitle = nullptr;
};
