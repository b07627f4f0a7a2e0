/*
 * Shows the income, expense, balance, category ranking and trend chart of one date range, read
 * from the transaction store. A load runs in steps: the earliest day if still unknown, then the
 * summary with the transactions and categories, then one summary per trend period. The results
 * land in members, and rebuild() draws the whole body anew from them, so a redraw needs no
 * request. Loads may overlap: each takes a new number from _loadGeneration, and after a wait the
 * code must check that number, and that the page still exists, before it touches a member.
 */
#include "screens/money/transaction_stats_page.h"

#include "models/format_money.h"
#include "models/money_amount.h"
#include "models/period_presets.h"
#include "models/transaction_stats_summary.h"
#include "platform/platform.h"
#include "providers/app_stores.h"
#include "providers/auth_provider.h"
#include "providers/transaction_provider.h"
#include "screens/money/money_page_parts.h"
#include "screens/money/money_styles.h"
#include "screens/money/time_range_selector.h"
#include "services/request_scope.h"
#include "utils/detached_task.h"
#include "widgets/divider.h"
#include "widgets/empty_state.h"
#include "widgets/fit_label.h"
#include "widgets/navigator.h"
#include "widgets/page_app_bar.h"
#include "widgets/progress_spinner.h"
#include "widgets/pull_refresh_area.h"
#include "widgets/scroll_column.h"
#include "widgets/segmented_choice.h"
#include "widgets/text_label.h"
#include "widgets/theme/style_roles.h"
#include "widgets/theme/theme.h"
#include "widgets/ui_context.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

using namespace theme;
using money_stats::CategoryTotal;

// These two strings do three jobs: the type aggregate() groups by, the values of the direction
// switch, and what _categoryDirection is compared with. They have to stay the same in all three.
const QString kExpense = QStringLiteral("expense");
const QString kIncome = QStringLiteral("income");

// Before a summary has come, its figures read as 0.
std::optional<qint64> summaryCents(const std::optional<TransactionStatsSummary> &summary,
                                   std::optional<qint64> (TransactionStatsSummary::*figure)() const)
{
    if (!summary)
        return 0;
    // A summary that is there may still give no value, for a figure too large to hold. That passes
    // through as nullopt and is not turned into 0.
    return (*summary.*figure)();
}

// Cents per day, rounded half away from zero.
qint64 perDay(qint64 cents, qint64 days)
{
    // C++ division cuts toward zero and the rest takes the sign of cents, so the rest is made
    // positive before it is compared with half a day count. 500 cents over 3 days give 166 rest 2,
    // and 4 >= 3 rounds to 167; -500 gives -167. An exact half moves away from zero: 5 over 2
    // gives 3. days must not be 0.
    const qint64 whole = cents / days;
    const qint64 rest = cents % days;
    if (2 * (rest < 0 ? -rest : rest) < days)
        return whole;
    return whole + (cents < 0 ? -1 : 1);
}

// The key under which loadTrend() remembers a period's figures. It holds both ends, so a day and a
// month that start on the same date do not share an entry.
QString bucketKey(const money_stats::TrendPeriod &period)
{
    return period.start.toString(Qt::ISODate) + QLatin1Char('/') + period.end.toString(Qt::ISODate);
}

const theme::TransactionStatsPageStyle &kSt = st::transactionStatsPage;

// The share bar of a group.
class ShareBar : public QWidget {
public:
    // share is a fraction, where 1 fills the bar. The size is fixed, so the bars of all rows are
    // equally long and can be compared by eye.
    ShareBar(qreal share, QWidget *parent) : QWidget(parent), _share(share) { setFixedSize(kSt.shareBar); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(palette::trackGrey.color());
        p.drawRoundedRect(rect(), kSt.shareBarRadius, kSt.shareBarRadius);
        // With no share only the grey track is left. Otherwise the fill is drawn over it, cut off
        // at the full width: a share of 0.25 on a bar 80 wide fills 20.
        if (_share <= 0)
            return;
        p.setBrush(palette::primary.color());
        p.drawRoundedRect(QRectF(0, 0, width() * std::min<qreal>(1, _share), height()), kSt.shareBarRadius,
                          kSt.shareBarRadius);
    }

private:
    qreal _share;
};

// A small coloured square before a legend text.
class LegendSwatch : public QWidget {
public:
    LegendSwatch(const QColor &color, QWidget *parent) : QWidget(parent), _color(color)
    {
        setFixedSize(kSt.legendSwatch, kSt.legendSwatch);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), _color);
    }

private:
    QColor _color;
};

}  // namespace

// Builds the fixed frame of app bar, period band and scroll area once. Only the content of the
// scroll area is replaced later, by rebuild().
TransactionStatsPage::TransactionStatsPage(AppStores &stores, DateRange initialRange, QWidget *parent)
    : QWidget(parent), _stores(stores), _range(std::move(initialRange))
{
    setObjectName(QStringLiteral("transactionStatsPage"));
    setAttribute(Qt::WA_StyledBackground);
    theme::setRole(this, theme::Role::Page);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    _bar = new PageAppBar(QStringLiteral("统计分析"), this);
    connect(_bar, &PageAppBar::backRequested, this, &TransactionStatsPage::leave);
    _refresh =
        money_parts::addBarAction(_bar, icons::Icon::Refresh, QStringLiteral("刷新"), QStringLiteral("refreshStats"));
    connect(_refresh, &QToolButton::clicked, this, &TransactionStatsPage::startLoad);
    outer->addWidget(_bar);

    auto *band = new QWidget(this);
    band->setObjectName(QStringLiteral("statsPeriodBand"));
    band->setAttribute(Qt::WA_StyledBackground);
    theme::setRole(band, theme::Role::Surface);
    auto *bandLayout = new QVBoxLayout(band);
    bandLayout->setContentsMargins(metrics::space12, 0, metrics::space12, metrics::space8);
    _selector = new TimeRangeSelector(band);
    // Set before the signal is connected, so the first range cannot start a load through
    // onRangeChanged().
    _selector->setRange(_range);
    connect(_selector, &TimeRangeSelector::changed, this, &TransactionStatsPage::onRangeChanged);
    bandLayout->addWidget(_selector);
    outer->addWidget(band);

    _scroll = new PullRefreshArea(ScrollColumn::Narrowed, this);
    _scroll->setObjectName(QStringLiteral("statsScroll"));
    connect(_scroll, &PullRefreshArea::refreshRequested, this, &TransactionStatsPage::startLoad);
    outer->addWidget(_scroll, 1);
    _body = _scroll->content();
    _body->setObjectName(QStringLiteral("statsBody"));
    _bodyLayout = _scroll->column();

    // These two come last: rebuild() fills _bodyLayout, and the load uses _selector. The first
    // load is started here, so a new page needs no call from outside.
    rebuild();
    startLoad();
}

void TransactionStatsPage::leave()
{
    if (Navigator *nav = Navigator::of(this))
        nav->pop();
}

// The one way in for the refresh button, the pull gesture, a new range and the constructor. It
// does not wait for a running load; the new one takes the next generation and the older one ends
// at its next check.
void TransactionStatsPage::startLoad()
{
    startDetached([this] { return load(); }, QStringLiteral("statistics: load"));
}

void TransactionStatsPage::onRangeChanged(const DateRange &range)
{
    // The range is stored before the load starts, because the load takes its dates from _range and
    // not from an argument.
    _range = range;
    _selector->setRange(range);
    startLoad();
}

// Only redraws. _loadSummary() keeps the groups of both directions, so switching needs no request,
// and an unchanged value causes no redraw.
void TransactionStatsPage::setCategoryDirection(const QString &direction)
{
    if (_categoryDirection == direction)
        return;
    _categoryDirection = direction;
    rebuild();
}

// Runs the steps one after another and keeps the spinner up until the last is done. A superseded
// load returns without resetting _loading, since that flag then belongs to the newer load.
QCoro::Task<void> TransactionStatsPage::load()
{
    // The page can be destroyed while this coroutine is suspended. The QPointer then turns null,
    // and superseded() tests it first, before it reads the generation through it.
    QPointer<TransactionStatsPage> self(this);
    const quint64 generation = ++_loadGeneration;
    // A later load, or the page gone, ends this one without touching anything.
    auto superseded = [&self, generation] { return !self || generation != self->_loadGeneration; };
    _loading = true;
    _trendDone = 0;
    _trendTotal = 0;
    rebuild();
    // Signed out, nothing is requested: the cards are drawn from what the members hold, and
    // loaded() is not emitted.
    if (!_stores.auth().isSignedIn()) {
        _loading = false;
        rebuild();
        co_return;
    }
    // Asked only until a date is known. A failed read still returns true, so the summary and trend
    // load without it and the next load asks again.
    if (!_earliestDate) {
        const bool dated = co_await _loadEarliestDate(generation);
        if (!dated || superseded())
            co_return;
    }

    // A false result means this load was superseded, not that a request failed. After a failed
    // summary the trend is still fetched.
    const bool summed = co_await _loadSummary(generation);
    if (!summed || superseded())
        co_return;

    const bool trendDone = co_await loadTrend(generation);
    if (!trendDone || superseded())
        co_return;

    const QDateTime now = Platform::clock().now();
    // An empty default month widens once to the year; the same days chosen
    // under 自定义 are the user's and stay.
    if (_expenseTop.isEmpty() && _incomeTop.isEmpty() && period::isDefaultMonth(_range, now)
        && _selector->selectedPeriod() != period::kCustom) {
        // The range and the selector change first, because the nested load reads _range. That load
        // takes a new generation and emits loaded() itself, so this one must return right after it
        // without drawing.
        _range = period::thisYear(now);
        _selector->setRange(_range);
        co_await load();
        co_return;
    }
    _loading = false;
    rebuild();
    Q_EMIT loaded();
}

// The day of the first booking, which bounds the range selector; false when a
// later load took over.
QCoro::Task<bool> TransactionStatsPage::_loadEarliestDate(quint64 generation)
{
    QPointer<TransactionStatsPage> self(this);
    auto superseded = [&self, generation] { return !self || generation != self->_loadGeneration; };
    TransactionProvider &store = _stores.transactions();
    try {
        auto read = RequestScope::call(this, [&] { return store.fetchEarliestDay(); });
        const std::optional<QDateTime> earliest = co_await std::move(read);
        if (superseded())
            co_return false;
        // No value leaves _earliestDate unset, so the next load asks again.
        if (earliest) {
            _earliestDate = earliest;
            _selector->setEarliestDate(earliest);
        }
    } catch (const std::exception &e) {
        qWarning().noquote() << "TransactionStatsPage: earliest date:" << e.what();
    }
    // Checked once more because a request that throws skips the check in the try block, and the
    // page may have gone or been reloaded by then.
    co_return !superseded();
}

// The range's summary and category totals; false when a later load took over.
QCoro::Task<bool> TransactionStatsPage::_loadSummary(quint64 generation)
{
    QPointer<TransactionStatsPage> self(this);
    auto superseded = [&self, generation] { return !self || generation != self->_loadGeneration; };
    TransactionProvider &store = _stores.transactions();
    // The three replies are kept in locals until the last one has come. A failure in any of them
    // therefore leaves the summary, the categories and the groups as they were, rather than mixing
    // two loads.
    try {
        auto summing =
            RequestScope::call(this, [&] { return store.fetchSummary(_range.start.date(), _range.end.date()); });
        std::optional<TransactionStatsSummary> summary = co_await std::move(summing);
        if (superseded())
            co_return false;
        TransactionQuery query;
        query.startDate = _range.start.date();
        query.endDate = _range.end.date();
        query.limit = 1000;  // a page: the groups are of every transaction of the period
        auto listing = RequestScope::call(this, [&] { return store.fetchAllTransactions(query); });
        const QList<Transaction> transactions = co_await std::move(listing);
        if (superseded())
            co_return false;
        auto naming = RequestScope::call(this, [&] { return store.fetchCategories(); });
        QList<TransactionCategory> categories = co_await std::move(naming);
        if (superseded())
            co_return false;
        _summary = std::move(summary);
        _categories = std::move(categories);
        // The local list has been moved from by now, so the grouping has to use the member, which
        // must be assigned first.
        _expenseTop = money_stats::aggregate(transactions, kExpense, _categories);
        _incomeTop = money_stats::aggregate(transactions, kIncome, _categories);
    } catch (const std::exception &e) {
        // The cards keep what the last load showed.
        qWarning().noquote() << "TransactionStatsPage: summary:" << e.what();
    }
    co_return !superseded();
}

// Fetches one summary per period, in order, and collects the buckets in a local list. _trend is
// replaced only at the end, so a superseded load leaves the old trend whole. One failed period
// does not stop the others.
QCoro::Task<bool> TransactionStatsPage::loadTrend(quint64 generation)
{
    QPointer<TransactionStatsPage> self(this);
    const QList<money_stats::TrendPeriod> periods = money_stats::trendPeriods(_range, Platform::clock().now());
    _trendTotal = int(periods.size());
    _trendDone = 0;
    // Draws the spinner page again so that its label shows 0 of the new total. Later steps change
    // just the label's text.
    rebuild();
    QList<TrendBucket> buckets;
    int failed = 0;
    TransactionProvider &store = _stores.transactions();
    for (const money_stats::TrendPeriod &period : periods) {
        // Stays empty when the request throws. The catch block can be silent because the missing
        // reply is counted as a failure below.
        std::optional<TransactionStatsSummary> reply;
        try {
            auto summing = RequestScope::call(this, [&] { return store.fetchSummary(period.start, period.end); });
            auto value = co_await std::move(summing);
            reply = std::move(value);
        } catch (const std::exception &) {}
        // Stands after the catch so that it covers a reply and an error alike. It has to come
        // before _knownBuckets, _trendDone or _progress is touched.
        if (!self || generation != _loadGeneration)
            co_return false;
        const QString key = bucketKey(period);
        TrendBucket bucket{0, 0, period.label};
        // A reply that does not state the income is handled like a failed request.
        if (reply && reply->statesIncome()) {
            // A figure too large to hold draws as one that cannot be read.
            bucket.incomeCents = reply->incomeCents().value_or(0);
            bucket.expenseCents = reply->expenseCents().value_or(0);
            _knownBuckets.insert(key, bucket);
        } else {
            // A failed period is no zero: it keeps what it showed before.
            ++failed;
            // The bucket passed as the default has 0 for both figures, so a period never read
            // before draws empty. The label is set again after this, since the remembered bucket
            // carries the one from its own load.
            bucket = _knownBuckets.value(key, bucket);
            bucket.label = period.label;
        }
        buckets.append(bucket);
        ++_trendDone;
        if (_progress)
            _progress->setText(QStringLiteral("正在加载趋势 %1/%2").arg(_trendDone).arg(_trendTotal));
    }
    _trend = std::move(buckets);
    _failedBuckets = failed;
    // No further check is needed: nothing is awaited after the last one in the loop.
    co_return true;
}

// ---- view

QString TransactionStatsPage::figureText(const QString &label) const
{
    // _figures is filled by the summary card and emptied by rebuild(), so the text is empty while
    // a load shows the spinner, and for a figure the card left out.
    const QLabel *value = _figures.value(label);
    return value ? value->text() : QString();
}

QString TransactionStatsPage::categoryTitle() const
{
    return _categoryTitle ? _categoryTitle->text() : QString();
}
QStringList TransactionStatsPage::categoryRows() const
{
    return _categoryRows;
}
QString TransactionStatsPage::categoryEmptyText() const
{
    return _categoryEmpty;
}
QString TransactionStatsPage::trendTitle() const
{
    // Empty while loading, and also when there is no trend, because the card then shows an empty
    // state without a title.
    return _trendTitle ? _trendTitle->text() : QString();
}

// Draws either the spinner page or the three cards, from members alone. It may run at any time
// between the steps of a load.
void TransactionStatsPage::rebuild()
{
    money_parts::clearLayout(_bodyLayout);
    _figures.clear();
    // These pointers lead to widgets of the layout just cleared. They are reset so that the text
    // getters and the progress update in loadTrend() do not reach for old widgets; what is built
    // below sets them again.
    _progress = nullptr;
    _toggle = nullptr;
    _chart = nullptr;
    _categoryTitle = nullptr;
    _trendTitle = nullptr;
    // _makeCategoryRows() appends to this list, so without the reset a redraw would list the rows
    // twice.
    _categoryRows.clear();
    _categoryEmpty.clear();
    const int pad = ui::padding(this);
    _bodyLayout->setContentsMargins(pad, pad, pad, pad);
    if (_loading) {
        _bodyLayout->addStretch(1);
        _bodyLayout->addWidget(new ProgressSpinner(kSt.spinner, kSt.spinnerStroke, palette::primary, _body), 0,
                               Qt::AlignCenter);
        _progress = textLabel(QString(), kSt.small, _body);
        _progress->setObjectName(QStringLiteral("trendProgress"));
        // Until the trend starts the total is 0 and the label stays blank, but it exists already,
        // so loadTrend() can write to it.
        if (_trendTotal > 0)
            _progress->setText(QStringLiteral("正在加载趋势 %1/%2").arg(_trendDone).arg(_trendTotal));
        _bodyLayout->addSpacing(metrics::space12);
        _bodyLayout->addWidget(_progress, 0, Qt::AlignCenter);
        _bodyLayout->addStretch(1);
        return;
    }
    _bodyLayout->addWidget(buildSummaryCard());
    _bodyLayout->addSpacing(metrics::space12);
    _bodyLayout->addWidget(buildCategoryCard());
    _bodyLayout->addSpacing(metrics::space12);
    _bodyLayout->addWidget(buildTrendCard());
    _bodyLayout->addSpacing(metrics::space24);
    _bodyLayout->addStretch(1);
}

QWidget *TransactionStatsPage::card(const QString &name)
{
    QFrame *box = money_parts::whiteBox(name, _body);
    // The card builders cast box->layout() back to QVBoxLayout without a check, so the layout has
    // to remain of this kind.
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(metrics::space16, metrics::space16, metrics::space16, metrics::space16);
    column->setSpacing(metrics::space12);
    return box;
}

QWidget *TransactionStatsPage::buildSummaryCard()
{
    const qreal scale = ui::fontScale(this);
    QWidget *box = card(QStringLiteral("statsSummaryCard"));
    auto *column = static_cast<QVBoxLayout *>(box->layout());
    column->addWidget(
        textLabel(QStringLiteral("收支汇总"), theme::font(kSt.cardTitle, scale), kSt.cardTitle.color, box));
    const std::optional<qint64> income = summaryCents(_summary, &TransactionStatsSummary::incomeCents);
    const std::optional<qint64> expense = summaryCents(_summary, &TransactionStatsSummary::expenseCents);
    const std::optional<qint64> balance = summaryCents(_summary, &TransactionStatsSummary::balanceCents);
    auto *row = new QHBoxLayout;
    auto sumItem = [&](const QString &label, std::optional<qint64> cents, const QColor &color) {
        auto *item = new QVBoxLayout;
        item->setSpacing(metrics::space4);
        // Shrunk to fit its column: a figure cut at both edges would read as another.
        auto *value = new FitLabel(theme::font(kSt.total, scale), color, box);
        value->setMinimumPixelSize(kSt.totalFloor);
        value->setText(formatMoneyCents(cents));
        value->setAlignment(Qt::AlignCenter);
        // No minimum width and an ignored size hint let the equal stretch decide, so the three
        // figures get columns of the same width however long their texts are.
        value->setMinimumWidth(0);
        value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        _figures.insert(label, value);
        item->addWidget(value);
        QLabel *name = textLabel(label, kSt.small, box);
        name->setAlignment(Qt::AlignCenter);
        item->addWidget(name);
        row->addLayout(item, 1);
    };
    sumItem(QStringLiteral("收入"), income, palette::success);
    sumItem(QStringLiteral("支出"), expense, palette::error);
    sumItem(QStringLiteral("结余"), balance, palette::primary);
    column->addLayout(row);

    const qint64 days = money_stats::wholeDays(_range);
    // Left out only when the range spans no whole day and the expense is a known 0 or less. An
    // expense that cannot be told still shows the row, with its placeholder.
    if (days > 0 || !expense || *expense > 0) {
        column->addWidget(new Divider(box));
        auto *meta = new QHBoxLayout;
        meta->setSpacing(metrics::space24);
        auto metaItem = [&](const QString &label, const QString &text) {
            auto *item = new QVBoxLayout;
            item->setSpacing(metrics::space2);
            QLabel *value = textLabel(text, theme::font(kSt.meta, scale), kSt.meta.color, box);
            _figures.insert(label, value);
            item->addWidget(value);
            item->addWidget(textLabel(label, kSt.small, box));
            meta->addLayout(item);
        };
        // The divisor is wholeDays() plus one, which also keeps it from being 0 when the range
        // spans none. With 30 whole days, 31000 cents give 31000 / 31 = 1000 cents a day.
        metaItem(QStringLiteral("日均支出"),
                 formatMoneyCents(expense ? std::optional<qint64>(perDay(*expense, days + 1)) : std::nullopt));
        // The expense as a percentage of the income: 200000 cents against 800000 give 25.0%.
        // Without an income above 0 there is nothing to divide by, and "--" is shown.
        metaItem(QStringLiteral("收支比"),
                 income && expense && *income > 0
                     ? QString::number(double(*expense) / double(*income) * 100.0, 'f', 1) + QStringLiteral("%")
                     : QStringLiteral("--"));
        meta->addStretch(1);
        column->addLayout(meta);
    }
    return box;
}

QWidget *TransactionStatsPage::buildCategoryCard()
{
    const qreal scale = ui::fontScale(this);
    QWidget *box = card(QStringLiteral("statsCategoryCard"));
    auto *column = static_cast<QVBoxLayout *>(box->layout());
    const bool expense = _categoryDirection == kExpense;
    column->addLayout(_makeCategoryHeader(box, expense, scale));

    const QList<CategoryTotal> &groups = expense ? _expenseTop : _incomeTop;
    if (groups.isEmpty()) {
        // Kept as a member because categoryEmptyText() reads it from there and not from the
        // widget.
        _categoryEmpty = QStringLiteral("暂无") + (expense ? QStringLiteral("支出") : QStringLiteral("收入"))
            + QStringLiteral("数据");
        column->addWidget(
            new EmptyState(icons::glyph(icons::Icon::Receipt), _categoryEmpty, QString(), QString(), {}, box));
        return box;
    }
    column->addLayout(_makeCategoryRows(groups, box, scale));
    return box;
}

// The card's title and the 支出 / 收入 switch.
QHBoxLayout *TransactionStatsPage::_makeCategoryHeader(QWidget *box, bool expense, qreal scale)
{
    auto *header = new QHBoxLayout;
    _categoryTitle = textLabel(expense ? QStringLiteral("支出分类 TOP 6") : QStringLiteral("收入分类 TOP 6"),
                               theme::font(kSt.cardTitle, scale), kSt.cardTitle.color, box);
    header->addWidget(_categoryTitle);
    header->addStretch(1);
    _toggle = new SegmentedChoice(box);
    _toggle->setObjectName(QStringLiteral("statsDirection"));
    _toggle->setShowCheck(false);
    _toggle->setSegments({{kExpense, QStringLiteral("支出")}, {kIncome, QStringLiteral("收入")}});
    // Set before the signal is connected, so showing the current direction does not count as a
    // choice.
    _toggle->setValue(_categoryDirection);
    _toggle->setFixedWidth(_toggle->sizeHint().width());
    // The slot calls rebuild(), which clears the layout holding this very switch. Queued, it runs
    // only after the switch has finished handling the click.
    connect(_toggle, &SegmentedChoice::changed, this, &TransactionStatsPage::setCategoryDirection,
            Qt::QueuedConnection);
    header->addWidget(_toggle);
    return header;
}

// The ranked categories with their amounts and shares of the total.
QVBoxLayout *TransactionStatsPage::_makeCategoryRows(const QList<money_stats::CategoryTotal> &groups, QWidget *box,
                                                     qreal scale)
{
    // The total is the sum of the groups passed in, not the summary's figure, so the shares relate
    // to these rows. Groups of 3000 and 1000 cents give 75% and 25%. Each is rounded by itself, so
    // three equal groups read 33% each and do not add up to 100.
    CentsSum sum;
    for (const CategoryTotal &g : groups)
        sum += g.cents;
    const std::optional<qint64> total = sum.value();
    auto *rows = new QVBoxLayout;
    rows->setSpacing(metrics::space8);
    int rank = 0;
    for (const CategoryTotal &g : groups) {
        ++rank;
        // A share of a total too large to hold cannot be told.
        const bool known = total && g.cents;
        // A known total of 0 gives a share of 0 instead of a division by zero. An unknown one also
        // leaves the bar empty, but the text then shows the placeholder and not 0%.
        const qreal share = known && *total > 0 ? double(*g.cents) / double(*total) : 0.0;
        const QString percent = known ? QString::number(share * 100.0, 'f', 0) + QStringLiteral("%") : kNoMoneyFigure;
        auto *row = new QHBoxLayout;
        row->setSpacing(metrics::space8);
        row->addWidget(textLabel(QString::number(rank), kSt.small, box));
        QLabel *name = textLabel(g.name, theme::font(kSt.groupName, scale), kSt.groupName.color, box);
        // The name takes the width that is left and gives way when it is long, so the amount, bar
        // and percentage keep theirs.
        name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        name->setMinimumWidth(0);
        row->addWidget(name, 1);
        row->addWidget(
            textLabel(formatMoneyCents(g.cents), theme::font(kSt.groupAmount, scale), kSt.groupAmount.color, box));
        row->addWidget(new ShareBar(share, box));
        QLabel *pct = textLabel(percent, kSt.small, box);
        // Room for the widest percentage in every row, so that the bars before it line up.
        pct->setMinimumWidth(QFontMetrics(pct->font()).horizontalAdvance(QStringLiteral("100%")));
        pct->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row->addWidget(pct);
        rows->addLayout(row);
        // The row as text, in the form name|amount|percent, for categoryRows().
        _categoryRows.append(g.name + QLatin1Char('|') + formatMoneyCents(g.cents) + QLatin1Char('|') + percent);
    }
    return rows;
}

QWidget *TransactionStatsPage::buildTrendCard()
{
    const qreal scale = ui::fontScale(this);
    QWidget *box = card(QStringLiteral("statsTrendCard"));
    auto *column = static_cast<QVBoxLayout *>(box->layout());
    if (_trend.isEmpty()) {
        column->addWidget(new EmptyState(icons::glyph(icons::Icon::TrendingUp), QStringLiteral("暂无趋势数据"),
                                         QString(), QString(), {}, box));
        return box;
    }
    // Taken from _range, as the periods in loadTrend() are, so the title's suffix fits the buckets
    // drawn.
    const money_stats::Granularity g = money_stats::trendGranularity(_range);
    _trendTitle = textLabel(QStringLiteral("趋势") + money_stats::granularitySuffix(g.kind),
                            theme::font(kSt.cardTitle, scale), kSt.cardTitle.color, box);
    column->addWidget(_trendTitle);
    _chart = new TrendChart(box);
    _chart->setBuckets(_trend);
    column->addWidget(_chart);
    auto *legend = new QHBoxLayout;
    legend->addStretch(1);
    // The same colours as the income and expense figures in the summary card.
    legend->addWidget(new LegendSwatch(palette::success, box));
    legend->addWidget(textLabel(QStringLiteral("收入"), kSt.small, box));
    legend->addSpacing(metrics::space16);
    legend->addWidget(new LegendSwatch(palette::error, box));
    legend->addWidget(textLabel(QStringLiteral("支出"), kSt.small, box));
    legend->addStretch(1);
    column->addLayout(legend);
    // The count is of the load that filled _trend, so the note comes back on each redraw until
    // another trend has loaded.
    if (_failedBuckets > 0) {
        QLabel *note =
            textLabel(QStringLiteral("%1 个时段未能加载，显示的是此前的数据").arg(_failedBuckets), kSt.error, box);
        note->setObjectName(QStringLiteral("trendFailed"));
        note->setAlignment(Qt::AlignCenter);
        column->addWidget(note);
    }
    return box;
}
