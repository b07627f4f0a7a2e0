/*
 * Drives TransactionStatsPage against a fake server whose list and summary replies are computed
 * from the rows a test adds. A typical test fills the rows, opens the page at a fixed time, spins
 * the event loop until the page stops loading, then checks the figures, trend points and category
 * rows it exposes. The server's request log is the second source of evidence: it shows which
 * periods and buckets were asked for, and in what order. Replies are worked out when a request
 * arrives, so changing the rows and refreshing simulates data that changed between two loads.
 */
#include "models/period_presets.h"
#include "providers/app_stores.h"
#include "screens/money/time_range_selector.h"
#include "screens/money/transaction_stats_page.h"
#include "screens/money/trend_chart.h"
#include "services/api_client.h"
#include "services/app_services.h"
#include "services/local_database.h"
#include "services/transaction_service.h"
#include "widgets/date_picker_dialog.h"
#include "widgets/segmented_choice.h"

#include "support/async_test.h"
#include "support/dialog_window.h"
#include "support/fake_clock.h"
#include "support/painted_texts.h"
#include "support/qt_printers.h"
#include "support/screen_fixture.h"
#include "support/settle.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QJsonArray>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QToolButton>

namespace {

// Builds local time, and midnight unless an hour is given, so at(2026, 1, 1) is the very start of
// that day. Comparisons with page->range() depend on this.
QDateTime at(int y, int m, int d, int h = 0, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min));
}

// Being the 14th, this gives the default month 14 daily buckets; the averages, request counts and
// progress texts below rest on that number.
const QDateTime kNow = at(2026, 3, 14, 15);

// Owns the fake server's data and the page under test. The handlers capture this and read the
// members directly, so the fixture must stay alive while requests can still arrive.
class TransactionStatsPageTest : public ScreenFixture {
protected:
    TransactionStatsPageTest() : ScreenFixture(kNow)
    {
        signIn();
        // Pages like the real list: skip counts rows that match the dates, not rows overall. With
        // 1006 matching rows, skip=1000 and limit=1000 return the last 6. A missing limit returns
        // every remaining match.
        ctx.server.onHandler("GET", "/transactions/", [this](const RestRequest &r) {
            QJsonArray out;
            const qsizetype skip = r.queryValue("skip").toLongLong();
            const qsizetype limit = r.hasQueryKey("limit") ? r.queryValue("limit").toLongLong() : rows.size();
            qsizetype matched = 0;
            for (const QJsonObject &t : std::as_const(rows))
                if (inRange(t, r) && matched++ >= skip && out.size() < limit)
                    out.append(t);
            return RestReply::json(200, toJsonBytes(out));
        });
        ctx.server.onHandler("GET", "/transactions/summary", [this](const RestRequest &r) {
            // Keyed by start date alone, so a date that begins both the period and a daily bucket
            // fails both summaries: "2026-03-01" rejects the month's totals as well as the bucket
            // of the 1st.
            if (failing.contains(r.queryValue("start_date")))
                return RestReply::json(500, "{}");
            qint64 income = 0;
            qint64 expense = 0;
            for (const QJsonObject &t : std::as_const(rows)) {
                if (!inRange(t, r))
                    continue;
                // Sums in whole cents so that many rows add up without floating-point drift. A row
                // without a direction counts towards neither total.
                const qint64 cents = qRound64(t.value("amount").toDouble() * 100);
                if (t.value("direction") == "income")
                    income += cents;
                else if (t.value("direction") == "expense")
                    expense += cents;
            }
            RestReply reply = RestReply::json(200,
                                              toJsonBytes(QJsonObject{{"total_income", income / 100.0},
                                                                      {"total_expense", expense / 100.0},
                                                                      {"balance", (income - expense) / 100.0}}));
            // Holds back this one reply so a test can look at the page while the bucket is still
            // pending.
            if (r.queryValue("start_date") == slowDay)
                reply.delayMs = 100;
            return reply;
        });
        ctx.server.onJson("GET", "/transaction-categories/", 200,
                          QJsonArray{QJsonObject{{"id", "c1"}, {"name", "餐饮"}, {"direction", "expense"}}});
    }
    // Waits in the destructor body because the members still exist here. Afterwards slowDay,
    // failing and rows are destroyed before page, being declared after it, and a request served
    // then would read dead members through the handlers.
    ~TransactionStatsPageTest() override
    {
        if (page)
            test::spinUntil([&] { return !page->isLoading(); });
    }

    // Both ends are inclusive and a missing key leaves that side open. Comparing the strings is
    // enough because zero-padded ISO dates sort in calendar order.
    static bool inRange(const QJsonObject &t, const RestRequest &r)
    {
        const QString day = t.value("date").toString();
        if (r.hasQueryKey("start_date") && day < r.queryValue("start_date"))
            return false;
        if (r.hasQueryKey("end_date") && day > r.queryValue("end_date"))
            return false;
        return true;
    }

    // A null direction or an empty category leaves the key out of the JSON altogether, instead of
    // sending an empty value. Ids follow the current row count, so they start again at t0 after
    // rows.clear().
    void add(const char *date, const char *direction, double amount, const QString &category = {})
    {
        QJsonObject t{{"id", QStringLiteral("t%1").arg(rows.size())}, {"date", date}, {"amount", amount}};
        if (direction)
            t.insert("direction", direction);
        if (!category.isEmpty())
            t.insert("category", category);
        rows.append(t);
    }

    // Returns once the first load has finished, including any widening of the period. The
    // assertion leaves only this helper when it fails; a caller that must stop too has to wrap the
    // call in ASSERT_NO_FATAL_FAILURE.
    void open(DateRange range = period::thisMonth(kNow))
    {
        page = std::make_unique<TransactionStatsPage>(*stores, range);
        page->resize(600, 900);
        page->show();
        ASSERT_TRUE(test::spinUntil([&] { return !page->isLoading(); }));
    }

    // The summary requests of the trend (the period's own comes first).
    QList<std::pair<QString, QString>> bucketRequests() const
    {
        // The log keeps growing over successive loads until clearRequests(), so fixed indexes are
        // meaningful only after a single load; later loads are best read from the end.
        QList<std::pair<QString, QString>> out;
        for (const RestRequest &r : ctx.server.requestsTo("GET", "/transactions/summary"))
            out.append({r.queryValue("start_date"), r.queryValue("end_date")});
        return out;
    }

    // The user's choice of a preset in the selector's list.
    void choose(const QString &preset)
    {
        QComboBox *box = page->rangeSelector()->presetBox();
        const int index = box->findText(preset);
        box->setCurrentIndex(index);
        // setCurrentIndex() does not emit activated(), which Qt reserves for the user's own
        // choice, so the signal is raised by hand.
        Q_EMIT box->activated(index);
        ASSERT_TRUE(test::spinUntil([&] { return !page->isLoading(); }));
    }

    // A day picked with one of the selector's chips.
    void pick(QPushButton *chip, QDate day)
    {
        // click() does nothing on a disabled button; checking first fails here at once instead of
        // timing out while waiting for a dialog.
        ASSERT_TRUE(chip->isEnabled());
        chip->click();
        DatePickerDialog *picker = nullptr;
        // The condition both stores the dialog and tests it, so picker is valid once the wait
        // succeeds.
        ASSERT_TRUE(
            test::spinUntil([&] { return (picker = test::openDialog<DatePickerDialog>(page.get())) != nullptr; }));
        picker->grid()->setSelected(day);
        Q_EMIT picker->grid()->picked(day);
        picker->confirmButton()->click();
        // The pick reaches the page from the event loop, and its load after it.
        ASSERT_TRUE(test::settle());
        ASSERT_TRUE(test::spinUntil([&] { return !page->isLoading(); }));
        // Confirms the pick took effect. Either end is accepted because the helper serves both the
        // start and the end chip.
        const DateRange shown = page->rangeSelector()->range();
        ASSERT_TRUE(shown.start.date() == day || shown.end.date() == day);
    }

    LocalDatabase &db = ctx.database();
    std::unique_ptr<TransactionStatsPage> page;
    // The server's whole data set, read afresh for each request.
    QList<QJsonObject> rows;
    // Start dates whose summary requests are answered with status 500. The list endpoint ignores
    // it.
    QStringList failing;
    QString slowDay;
};

}  // namespace

TEST_F(TransactionStatsPageTest, DefaultMonthFiguresAndDailyTrend)
{
    add("2026-03-02", "income", 1000);
    add("2026-03-05", "expense", 200, QStringLiteral("餐饮"));
    add("2026-03-05", "expense", 50, QStringLiteral("交通"));
    open();
    EXPECT_EQ(page->figureText(QStringLiteral("收入")), "1,000.00");
    EXPECT_EQ(page->figureText(QStringLiteral("支出")), "250.00");
    EXPECT_EQ(page->figureText(QStringLiteral("结余")), "750.00");
    EXPECT_EQ(page->figureText(QStringLiteral("日均支出")), "17.86");  // 250 / 14
    // Expense as a share of income: 250 / 1,000.
    EXPECT_EQ(page->figureText(QStringLiteral("收支比")), "25.0%");

    // One summary for the period, then one per day from the 1st to the 14th, in order.
    const auto requests = bucketRequests();
    // 1 + 14 requests. Request i therefore belongs to day i, while trend() has no entry for the
    // period and holds day i at index i - 1.
    ASSERT_EQ(requests.size(), 15);
    EXPECT_EQ(requests.first(), std::make_pair(QString("2026-03-01"), QString("2026-03-14")));
    for (int i = 1; i <= 14; ++i) {
        const QString day = QDate(2026, 3, i).toString(Qt::ISODate);
        EXPECT_EQ(requests.at(i), std::make_pair(day, day));
    }
    EXPECT_EQ(page->trendTitle(), QStringLiteral("趋势（日）"));
    ASSERT_EQ(page->trend().size(), 14);
    EXPECT_EQ(page->trend().first().label, "1");
    EXPECT_EQ(page->trend().at(1).incomeCents, 100000);
    EXPECT_EQ(page->trend().at(4).expenseCents, 25000);
    EXPECT_EQ(page->trend().last().label, "14");

    EXPECT_EQ(page->categoryTitle(), QStringLiteral("支出分类 TOP 6"));
    EXPECT_EQ(page->categoryRows(), (QStringList{QStringLiteral("餐饮|200.00|80%"), QStringLiteral("交通|50.00|20%")}));
}

// In a narrow page the three totals are shown whole inside their columns,
// shrunk where a column is narrower than its figure.
TEST_F(TransactionStatsPageTest, TotalsFitTheirColumnsInANarrowPage)
{
    // 4e15 cents is still exact in a double, so the long figure can be compared to the last digit.
    add("2026-03-02", "income", 40000000000000.0);
    add("2026-03-05", "expense", 1234567.89);
    page = std::make_unique<TransactionStatsPage>(*stores, period::thisMonth(kNow));
    page->resize(420, 900);
    page->show();
    ASSERT_TRUE(test::spinUntil([&] { return !page->isLoading(); }));
    ASSERT_TRUE(test::settle());
    auto *card = page->findChild<QWidget *>(QStringLiteral("statsSummaryCard"));
    ASSERT_NE(card, nullptr);
    for (const QString &name : {QStringLiteral("收入"), QStringLiteral("支出"), QStringLiteral("结余")}) {
        SCOPED_TRACE(name.toStdString());
        QLabel *figure = nullptr;
        // Finds the label by its text, which works because the three figures differ: the balance
        // here is 39,999,998,765,432.11.
        for (QLabel *label : card->findChildren<QLabel *>())
            if (label->text() == page->figureText(name))
                figure = label;
        ASSERT_NE(figure, nullptr);
        const QList<test::PaintedText> painted = test::paintedTextItems(figure);
        ASSERT_EQ(painted.size(), 1);
        EXPECT_EQ(painted[0].text, figure->text());
        // Measures with the font that was actually painted, since the shrinking may not show in
        // the label's own font. The text comparison above rules out an elided figure.
        EXPECT_LE(QFontMetricsF(painted[0].font).horizontalAdvance(painted[0].text), figure->contentsRect().width());
    }
    EXPECT_EQ(page->figureText(QStringLiteral("收入")), "40,000,000,000,000.00");
}

TEST_F(TransactionStatsPageTest, SecondaryFiguresOfAShortPeriod)
{
    // 00:00 to 10:00 of one day without expense: no secondary figures.
    add("2026-03-10", "income", 10);
    open({at(2026, 3, 10), at(2026, 3, 10, 10)});
    EXPECT_EQ(page->figureText(QStringLiteral("日均支出")), "");
    rows.clear();
    add("2026-03-10", "expense", 30);
    page->refreshButton()->click();
    // Waits for the new figure as well, so the checks cannot run against what was shown before the
    // refresh.
    ASSERT_TRUE(test::spinUntil([&] { return !page->isLoading() && page->figureText("支出") == "30.00"; }));
    // Ten hours count as one full day, so the average is 30 / 1. With no income there is nothing
    // to divide by, and the ratio shows "--".
    EXPECT_EQ(page->figureText(QStringLiteral("日均支出")), "30.00");
    EXPECT_EQ(page->figureText(QStringLiteral("收支比")), "--");
}

TEST_F(TransactionStatsPageTest, TopSixOfSevenGroupsAndTheToggle)
{
    // Seven groups of 10 to 70 sum to 280; dropping the smallest leaves 270, the base of the
    // shares: 70 / 270 is 26% and 20 / 270 is 7%. The row without a direction appears in neither
    // list.
    for (int i = 1; i <= 7; ++i)
        add("2026-03-03", "expense", i * 10, QStringLiteral("类%1").arg(i));
    add("2026-03-03", nullptr, 5, QStringLiteral("无方向"));
    open();
    const QStringList shown = page->categoryRows();
    ASSERT_EQ(shown.size(), 6);
    EXPECT_EQ(shown.first(), QStringLiteral("类7|70.00|26%"));  // 70 of the six's 270
    EXPECT_EQ(shown.last(), QStringLiteral("类2|20.00|7%"));
    const int requests = int(ctx.server.requests().size());
    page->directionToggle()->buttons().at(1)->click();
    ASSERT_TRUE(test::spinUntil([&] { return page->categoryDirection() == QStringLiteral("income"); }));
    EXPECT_EQ(page->categoryTitle(), QStringLiteral("收入分类 TOP 6"));
    EXPECT_EQ(page->categoryEmptyText(), QStringLiteral("暂无收入数据"));
    // Switching direction regroups the transactions already loaded, so the request count must not
    // move.
    EXPECT_EQ(ctx.server.requests().size(), requests);
}

// The groups are of every transaction of the period, beyond the first page.
TEST_F(TransactionStatsPageTest, TheGroupsCoverEveryPageOfThePeriod)
{
    // 1006 rows in total. The server returns them in insertion order, so the rent and the salary
    // are only on the second page; reading one page would lose the largest group and the whole
    // income list.
    for (int i = 0; i < 1000; ++i)
        add("2026-03-10", "expense", 1, QStringLiteral("餐饮"));
    for (int i = 0; i < 5; ++i)
        add("2026-03-02", "expense", 1000, QStringLiteral("房租"));
    add("2026-03-02", "income", 300, QStringLiteral("工资"));
    open();
    QStringList skips;
    for (const RestRequest &r : ctx.server.requestsTo("GET", "/transactions/"))
        if (r.hasQueryKey("start_date"))
            skips << r.queryValue("skip") + "/" + r.queryValue("limit");
    EXPECT_EQ(skips, (QStringList{"0/1000", "1000/1000"}));
    EXPECT_EQ(page->categoryRows(),
              (QStringList{QStringLiteral("房租|5,000.00|83%"), QStringLiteral("餐饮|1,000.00|17%")}));
    page->directionToggle()->buttons().at(1)->click();
    ASSERT_TRUE(test::spinUntil([&] { return page->categoryDirection() == QStringLiteral("income"); }));
    EXPECT_EQ(page->categoryRows(), (QStringList{QStringLiteral("工资|300.00|100%")}));
}

TEST_F(TransactionStatsPageTest, TheToggleShowsBothLabelsWholeAtEitherWidth)
{
    add("2026-03-03", "expense", 10, QStringLiteral("餐饮"));
    open();
    for (int width : {600, 1280}) {
        page->resize(width, 900);
        // Delivers the pending layout events, and activate() below then forces the toggle's own
        // layout; otherwise the widths could be those from before the resize.
        QCoreApplication::sendPostedEvents();
        SegmentedChoice *toggle = page->directionToggle();
        ASSERT_NE(toggle, nullptr);
        toggle->layout()->activate();
        for (QAbstractButton *b : toggle->buttons())
            EXPECT_GE(b->width(), b->sizeHint().width()) << width << " " << b->text().toStdString();
    }
}

TEST_F(TransactionStatsPageTest, AnEmptyDefaultMonthWidensOnceToTheYear)
{
    open();
    EXPECT_EQ(page->range().start, at(2026, 1, 1));
    EXPECT_EQ(page->range().end, at(2026, 12, 31));
    EXPECT_EQ(page->rangeSelector()->selectedPeriod(), period::kThisYear);
    // The month's list, then the year's list: one widening only.
    QStringList starts;
    for (const RestRequest &r : ctx.server.requestsTo("GET", "/transactions/"))
        starts << r.queryValue("start_date");
    // Each load makes two list requests, one without a start date and one from the start of its
    // period. A second widening would add another pair.
    EXPECT_EQ(starts, (QStringList{"", "2026-03-01", "", "2026-01-01"}));
    EXPECT_EQ(page->trendTitle(), QStringLiteral("趋势（月）"));
    // The year runs to 31 December, past the current date, so the months still to come get buckets
    // too.
    ASSERT_EQ(page->trend().size(), 12);
    EXPECT_EQ(page->trend().last().label, QStringLiteral("12月"));
    EXPECT_EQ(page->categoryEmptyText(), QStringLiteral("暂无支出数据"));
}

TEST_F(TransactionStatsPageTest, YearlyBucketsForAll)
{
    add("2021-06-01", "expense", 1);
    // 2020 to 2026 touches seven calendar years. In the request log the period is at index 0 and
    // 2020 at 1, which puts 2021 at 2, but at 1 in the trend.
    open({at(2020, 1, 1), kNow});
    ASSERT_EQ(page->trend().size(), 7);
    EXPECT_EQ(page->trend().first().label, QStringLiteral("2020年"));
    EXPECT_EQ(page->trendTitle(), QStringLiteral("趋势（年）"));
    EXPECT_EQ(bucketRequests().at(2), std::make_pair(QString("2021-01-01"), QString("2021-12-31")));
    EXPECT_EQ(page->trend().at(1).expenseCents, 100);
    // The earliest transaction bounds 全部 from now on.
    EXPECT_EQ(page->earliestDate(), std::optional<QDateTime>(at(2021, 6, 1)));
}

TEST_F(TransactionStatsPageTest, AFailedBucketKeepsItsFiguresAndCountsAsFailed)
{
    add("2026-03-05", "expense", 20);
    open();
    EXPECT_EQ(page->failedBuckets(), 0);
    rows.clear();
    add("2026-03-05", "expense", 99);
    add("2026-03-06", "expense", 1);
    // Fails one daily bucket only: the month's own summary starts on the 1st and still succeeds.
    // The row on the 6th proves that the other buckets do take the new data.
    failing << "2026-03-05";
    page->refreshButton()->click();
    ASSERT_TRUE(test::spinUntil([&] { return !page->isLoading(); }));
    EXPECT_EQ(page->failedBuckets(), 1);
    EXPECT_EQ(page->trend().at(4).expenseCents, 2000);  // as before, not 0.00 and not unknown
    EXPECT_EQ(page->trend().at(5).expenseCents, 100);
    QLabel *note = page->findChild<QLabel *>(QStringLiteral("trendFailed"));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text(), QStringLiteral("1 个时段未能加载，显示的是此前的数据"));
}

TEST_F(TransactionStatsPageTest, ARejectedSummaryKeepsThePreviousFigures)
{
    add("2026-03-05", "expense", 20);
    open();
    EXPECT_EQ(page->figureText(QStringLiteral("支出")), "20.00");
    // This is the period's own start date, so its totals are rejected. The rows are emptied as
    // well, so a category row that survives must come from the previous load.
    failing << "2026-03-01";
    rows.clear();
    page->refreshButton()->click();
    ASSERT_TRUE(test::spinUntil([&] { return !page->isLoading(); }));
    EXPECT_EQ(page->figureText(QStringLiteral("支出")), "20.00");
    EXPECT_EQ(page->categoryRows().size(), 1);
}

TEST_F(TransactionStatsPageTest, ProgressShowsAndAChangedPeriodDropsTheRun)
{
    add("2026-03-02", "income", 5);
    slowDay = "2026-03-03";
    // Built by hand because open() would wait until the load is over, and the progress text could
    // not be seen.
    page = std::make_unique<TransactionStatsPage>(*stores, period::thisMonth(kNow));
    page->resize(600, 900);
    page->show();
    auto asked = [&](const QString &day) {
        for (const auto &[start, end] : bucketRequests())
            if (start == day && end == day)
                return true;
        return false;
    };
    // Once the third day has been requested and its reply is held back, exactly two of the
    // fourteen buckets are done. Buckets are asked for one at a time, which is what makes the
    // count predictable.
    ASSERT_TRUE(test::spinUntil([&] { return asked("2026-03-03"); }));
    ASSERT_NE(page->progressLabel(), nullptr);
    EXPECT_EQ(page->progressLabel()->text(), QStringLiteral("正在加载趋势 2/14"));
    EXPECT_EQ(page->trendProgress(), std::make_pair(2, 14));

    // Changes the period while the bucket is pending; its late reply must not continue the old
    // run.
    page->rangeSelector()->choosePreset(period::kThisYear);
    ASSERT_TRUE(test::spinUntil([&] { return !page->isLoading(); }));
    EXPECT_FALSE(asked("2026-03-04"));  // the month's run stopped at its pending day
    ASSERT_EQ(page->trend().size(), 12);
    // March is index 2 of the yearly trend, and the 5.00 booked on the 2nd is 500 cents.
    EXPECT_EQ(page->trend().at(2).incomeCents, 500);
}

TEST_F(TransactionStatsPageTest, TheEarliestDateIsTheEarliestDayAsWritten)
{
    // By instant the first is earlier (4 March 17:00 UTC against 5 March 01:00
    // UTC); by the day as written, as the money tab reads it, the second is.
    add("2024-03-05T01:00:00+08:00", "expense", 1);
    add("2024-03-04T20:00:00-05:00", "expense", 1);
    open();
    EXPECT_EQ(page->earliestDate(), std::optional<QDateTime>(at(2024, 3, 4)));
    page->rangeSelector()->choosePreset(period::kAll);
    ASSERT_TRUE(test::spinUntil([&] { return !page->isLoading(); }));
    EXPECT_EQ(page->range().start, at(2024, 3, 4));
    EXPECT_EQ(page->rangeSelector()->selectedPeriod(), period::kAll);
}

TEST_F(TransactionStatsPageTest, GroupsAddTheirRowsInCentsAndNeverWrap)
{
    // As doubles 2.675 + 1.115 is 3.79; as the cents each row shows, 2.68 + 1.12.
    add("2026-03-03", "expense", 2.675, QStringLiteral("餐饮"));
    add("2026-03-04", "expense", 1.115, QStringLiteral("餐饮"));
    // Each row rounds up to one cent, giving 0.03; adding the raw amounts first would give 0.015.
    // The shares are 380 / 383 and 3 / 383.
    for (int i = 0; i < 3; ++i)
        add("2026-03-05", "expense", 0.005, QStringLiteral("零钱"));
    open();
    EXPECT_EQ(page->categoryRows(), (QStringList{QStringLiteral("餐饮|3.80|99%"), QStringLiteral("零钱|0.03|1%")}));

    // Each fits in cents, the group's sum does not: no figure and no share.
    rows.clear();
    // One row is 5e18 cents, below the 64-bit limit of about 9.2e18, but two make 1e19. With that
    // sum unknown there is no total to divide by, so even the 10.00 group loses its share.
    add("2026-03-03", "expense", 5e16, QStringLiteral("大额"));
    add("2026-03-04", "expense", 5e16, QStringLiteral("大额"));
    add("2026-03-04", "expense", 10, QStringLiteral("餐饮"));
    // Takes the place of the computed summary, whose own qint64 sum would overflow on these rows.
    ctx.server.onJson("GET", "/transactions/summary", 200,
                      QJsonObject{{"total_income", 0}, {"total_expense", 1e308}, {"balance", -1e308}});
    page->refreshButton()->click();
    ASSERT_TRUE(test::spinUntil([&] { return !page->isLoading(); }));
    EXPECT_EQ(page->categoryRows(), (QStringList{QStringLiteral("大额|--|--"), QStringLiteral("餐饮|10.00|--")}));
    // A server figure too large to hold shows no figure, and nothing is derived from it.
    EXPECT_EQ(page->figureText(QStringLiteral("支出")), "--");
    EXPECT_EQ(page->figureText(QStringLiteral("结余")), "--");
    EXPECT_EQ(page->figureText(QStringLiteral("日均支出")), "--");
    EXPECT_EQ(page->figureText(QStringLiteral("收支比")), "--");
}

TEST_F(TransactionStatsPageTest, CustomStaysCustomWhateverTheRecordsDates)
{
    // Today to today matches 全部 when the records start today, 本月 on the
    // first of a month, and an empty month's own days would widen to the year.
    const struct {
        QDateTime now;
        const char *booked;
    } cases[] = {
        {at(2026, 3, 14, 15), "2026-03-14"}, {at(2026, 3, 1, 10), "2026-03-01"}, {at(2026, 3, 1, 10), nullptr}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.now.toString(Qt::ISODate).toStdString() + (c.booked ? " booked" : " empty"));
        // The old page goes first, before its data and the clock change under it. Clearing the log
        // keeps the request checks to this case.
        page.reset();
        rows.clear();
        ctx.server.clearRequests();
        clock->setNow(c.now);
        if (c.booked)
            add(c.booked, "expense", 20);
        open(period::thisMonth(c.now));
        TimeRangeSelector *selector = page->rangeSelector();

        choose(period::kCustom);
        const QDate today = c.now.date();
        EXPECT_EQ(page->range().start.date(), today);
        EXPECT_EQ(page->range().end.date(), today);
        EXPECT_EQ(selector->presetBox()->currentText(), period::kCustom);
        EXPECT_TRUE(selector->startChip()->isEnabled());
        EXPECT_TRUE(selector->endChip()->isEnabled());
        const auto requests = bucketRequests();
        ASSERT_FALSE(requests.isEmpty());
        // The last bucket asked for is today. Had the empty case widened to the year, the last
        // request would be for December.
        EXPECT_EQ(requests.last(), std::make_pair(today.toString(Qt::ISODate), today.toString(Qt::ISODate)));

        // Picks that match a preset are still the user's own range.
        ASSERT_NO_FATAL_FAILURE(pick(selector->startChip(), QDate(2026, 3, 1)));
        ASSERT_NO_FATAL_FAILURE(pick(selector->endChip(), today));
        EXPECT_EQ(page->range().start, at(2026, 3, 1));
        EXPECT_EQ(page->range().end, QDateTime(today, QTime(0, 0)));
        EXPECT_EQ(selector->presetBox()->currentText(), period::kCustom);
        EXPECT_TRUE(selector->startChip()->isEnabled());
        EXPECT_TRUE(selector->endChip()->isEnabled());
        EXPECT_EQ(selector->startChip()->text(), QStringLiteral("2026-03-01"));
    }
}
