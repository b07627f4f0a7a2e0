/*
 * Checks the statement screen of one account against canned replies: the summary figures, the
 * table rows, the search, the change of period and the painting of large amounts. open() builds
 * the screen and waits for its first load. Later loads come from the period selector or a direct
 * call to the load coroutine. The account id contains a slash on purpose, so each request also
 * goes through path escaping.
 */
#include "models/period_presets.h"
#include "providers/app_stores.h"
#include "screens/money/account_statement_screen.h"
#include "screens/money/statement_table.h"
#include "screens/money/time_range_selector.h"
#include "services/app_services.h"
#include "services/local_database.h"
#include "services/transaction_service.h"
#include "widgets/page_app_bar.h"

#include "support/async_test.h"
#include "support/painted_texts.h"
#include "support/qt_printers.h"
#include "support/screen_fixture.h"
#include "support/settle.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFontMetricsF>
#include <QJsonArray>
#include <QLineEdit>
#include <QToolButton>

#include <algorithm>

namespace {

// The running balances are deliberately not a consistent chain. The second row is an inflow of 30,
// yet its balance goes from 150 to 120, so the table has to show what the server sends and not
// compute it. The other rows bring in an empty counterpart, a null category, a null description
// and a date with a time.
const QJsonObject kStatement{
    {"period_start_balance", 100},
    {"total_income", 50},
    {"total_expense", 20},
    {"period_end_balance", 130},
    {"entries",
     QJsonArray{
         QJsonObject{{"date", "2026-03-02"},
                     {"direction", "income"},
                     {"amount", 50},
                     {"running_balance", 150},
                     {"category_name", "工资"},
                     {"description", "March Pay"}},
         QJsonObject{{"date", "2026-03-03"},
                     {"direction", "transfer"},
                     {"amount", 30},
                     {"running_balance", 120},
                     {"counterpart_account_name", "现金"},
                     {"is_inflow", true},
                     {"description", QJsonValue::Null}},
         QJsonObject{{"date", "2026-03-04"},
                     {"direction", "transfer"},
                     {"amount", 10},
                     {"running_balance", 110},
                     {"counterpart_account_name", ""}},
         QJsonObject{{"date", "2026-03-05T12:00:00"},
                     {"direction", "expense"},
                     {"amount", 20},
                     {"running_balance", 130},
                     {"category_name", QJsonValue::Null},
                     {"description", "pay back"},
                     {"is_inflow", true}},
     }},
};

class AccountStatementScreenTest : public ScreenFixture {
protected:
    // With the clock at 14 March 2026, the default period runs from 1 to 14 March.
    AccountStatementScreenTest() : ScreenFixture(QDateTime(QDate(2026, 3, 14), QTime(15, 0))) { signIn(); }

    // Returns void so that ASSERT can be used. A failure here leaves only this function, not the
    // calling test.
    void open(std::optional<QString> icon = QStringLiteral("💰"))
    {
        screen = std::make_unique<AccountStatementScreen>(*stores, QStringLiteral("a/1"), QStringLiteral("钱包"), icon);
        screen->resize(600, 800);
        screen->show();
        ASSERT_TRUE(test::spinUntil([&] { return !screen->isLoading(); }));
    }

    // Returns one table column as text, top to bottom, with an entry for every row even if the
    // cell is empty. The index must be 0 to 5, in the order of the cells array.
    QStringList column(int c) const
    {
        QStringList out;
        for (const StatementRow &r : screen->table()->rows()) {
            const QString cells[] = {r.date, r.item, r.summary, r.income, r.expense, r.balance};
            out << cells[c];
        }
        return out;
    }

    LocalDatabase &db = ctx.database();
    // Members of the derived class are destroyed before the base, so the screen goes before the
    // stores it was built with.
    std::unique_ptr<AccountStatementScreen> screen;
};

}  // namespace

// is_inflow outranks the direction. The flagged transfer of 30 and the flagged expense of 20 both
// land in the income column, while the transfer of 10 without the flag lands under expense.
TEST_F(AccountStatementScreenTest, SummaryRowsAndTheInflowRule)
{
    ctx.server.onJson("GET", "/accounts/a/1/statement", 200, kStatement);
    open();
    EXPECT_EQ(screen->title(), QStringLiteral("💰 钱包 流水"));
    // Taking the first request also requires that the screen asks for nothing else before the
    // statement.
    const RestRequest &r = ctx.server.requests().first();
    // The reply is registered under the plain path, but on the wire the slash in the id must be
    // %2F, or it would split the id into two path segments.
    EXPECT_EQ(r.rawPath, QByteArray("/accounts/a%2F1/statement"));
    EXPECT_EQ(r.queryValue("start_date"), "2026-03-01");
    EXPECT_EQ(r.queryValue("end_date"), "2026-03-14");
    EXPECT_EQ(screen->summaryText(QStringLiteral("期初")), "100.00");
    EXPECT_EQ(screen->summaryText(QStringLiteral("收入")), "50.00");
    EXPECT_EQ(screen->summaryText(QStringLiteral("支出")), "20.00");
    EXPECT_EQ(screen->summaryText(QStringLiteral("期末")), "130.00");
    // The last entry carries a time, which the date column drops.
    EXPECT_EQ(column(0), (QStringList{"2026-03-02", "2026-03-03", "2026-03-04", "2026-03-05"}));
    // Transfers show the counterpart after a dot, or the bare word if its name is empty. Other
    // rows show their category, and a null category leaves the cell blank.
    EXPECT_EQ(column(1),
              (QStringList{QStringLiteral("工资"), QStringLiteral("转账·现金"), QStringLiteral("转账"), ""}));
    EXPECT_EQ(column(2), (QStringList{"March Pay", "", "", "pay back"}));
    EXPECT_EQ(column(3), (QStringList{"50.00", "30.00", "", "20.00"}));
    EXPECT_EQ(column(4), (QStringList{"", "", "10.00", ""}));
    EXPECT_EQ(column(5), (QStringList{"150.00", "120.00", "110.00", "130.00"}));
}

TEST_F(AccountStatementScreenTest, AbsentFiguresAreZeroAndNoIconStartsWithABlank)
{
    ctx.server.onJson("GET", "/accounts/a/1/statement", 200, QJsonObject{{"period_start_balance", 1.5}});
    open(std::nullopt);
    // The blank between icon and name stays even when there is no icon.
    EXPECT_EQ(screen->title(), QStringLiteral(" 钱包 流水"));
    EXPECT_EQ(screen->summaryText(QStringLiteral("收入")), "0.00");
    EXPECT_EQ(screen->summaryText(QStringLiteral("期初")), "1.50");
    // The reply succeeded but has no entries, so this message differs from the one for a failed
    // request.
    EXPECT_EQ(screen->messageText(), QStringLiteral("该时段无流水"));
}

// A failure also has to end the loading state, otherwise open() would time out.
TEST_F(AccountStatementScreenTest, FailedRequestShowsNoStatement)
{
    ctx.server.onJson("GET", "/accounts/a/1/statement", 500, QJsonObject{});
    open();
    EXPECT_EQ(screen->messageText(), QStringLiteral("暂无流水数据"));
}

TEST_F(AccountStatementScreenTest, SearchFiltersAndSurvivesAPeriodChange)
{
    ctx.server.onJson("GET", "/accounts/a/1/statement", 200, kStatement);
    open();
    // Upper case on purpose: it must match both "March Pay" and "pay back".
    screen->searchField()->setText(QStringLiteral("PAY"));
    EXPECT_EQ(column(2), (QStringList{"March Pay", "pay back"}));
    EXPECT_TRUE(screen->searchClear()->isVisibleTo(screen.get()));
    screen->searchField()->setText(QStringLiteral("nothing"));
    EXPECT_EQ(screen->messageText(), QStringLiteral("无匹配记录"));
    // This text occurs only as a category, so the search has to cover the item column as well as
    // the description.
    screen->searchField()->setText(QStringLiteral("工资"));
    EXPECT_EQ(column(1), (QStringList{QStringLiteral("工资")}));

    // A new period keeps the search text and filters the new entries with it.
    QJsonObject other = kStatement;
    other.insert("entries",
                 QJsonArray{QJsonObject{{"date", "2026-02-02"},
                                        {"direction", "income"},
                                        {"amount", 9},
                                        {"running_balance", 9},
                                        {"category_name", "工资"}},
                            QJsonObject{{"date", "2026-02-03"},
                                        {"direction", "expense"},
                                        {"amount", 1},
                                        {"running_balance", 8},
                                        {"category_name", "餐饮"}}});
    ctx.server.onJson("GET", "/accounts/a/1/statement", 200, other);
    screen->rangeSelector()->choosePreset(period::kLastMonth);
    // The old entries would give 50.00 under this search, so 9.00 proves that the February rows
    // have arrived and been filtered.
    ASSERT_TRUE(test::spinUntil([&] { return !screen->isLoading() && column(3) == QStringList{"9.00"}; }));
    EXPECT_EQ(ctx.server.requests().last().queryValue("start_date"), "2026-02-01");
    // A past month is requested in full, up to its last day, and is not cut at the current day of
    // the month.
    EXPECT_EQ(ctx.server.requests().last().queryValue("end_date"), "2026-02-28");
    EXPECT_EQ(screen->searchField()->text(), QStringLiteral("工资"));
    screen->searchClear()->click();
    // column() has an entry per row, so the expense row counts although its income cell is empty.
    EXPECT_EQ(column(3).size(), 2);
}

TEST_F(AccountStatementScreenTest, AnOlderPeriodsReplyIsDropped)
{
    ctx.server.onJson("GET", "/accounts/a/1/statement", 200, QJsonObject{{"period_start_balance", 1}});
    open();
    // March answers late; February, asked for after it, is what stays.
    const QJsonObject march{{"period_start_balance", 3}};
    const QJsonObject feb{{"period_start_balance", 7}, {"entries", QJsonArray{}}};
    // Picks the reply by the requested start date, which lets the earlier request finish after the
    // later one.
    ctx.server.onHandler("GET", "/accounts/a/1/statement", [&](const RestRequest &r) {
        if (r.queryValue("start_date") == "2026-03-01")
            return RestReply{.status = 200, .body = toJsonBytes(march), .delayMs = 200};
        return RestReply::json(200, toJsonBytes(feb));
    });
    // QCoro tasks start when called, so the March request is on its way before the period changes.
    // The task is kept so that its end can be awaited.
    QCoro::Task<void> slow = screen->_loadStatement();
    screen->rangeSelector()->choosePreset(period::kLastMonth);
    // Without this wait the checks could pass simply because the March reply had not come in yet.
    test::await(std::move(slow));
    ASSERT_TRUE(test::spinUntil([&] { return !screen->isLoading(); }));
    // 3.00 would mean that the late March reply replaced February, and 1.00 that the first load
    // was still showing.
    EXPECT_EQ(screen->summaryText(QStringLiteral("期初")), "7.00");
    EXPECT_EQ(screen->range().start, QDateTime(QDate(2026, 2, 1), QTime(0, 0)));
}

TEST_F(AccountStatementScreenTest, LargeAmountsArePaintedWholeInColumnsThatHoldThem)
{
    const QJsonObject big{{"entries",
                           QJsonArray{QJsonObject{{"date", "2026-03-02"},
                                                  {"direction", "income"},
                                                  {"amount", 99999999.99},
                                                  {"running_balance", 123456789.01},
                                                  {"category_name", "工资"},
                                                  {"description", "年终奖"}},
                                      QJsonObject{{"date", "2026-03-03"},
                                                  {"direction", "expense"},
                                                  {"amount", 88888888.88},
                                                  {"running_balance", 34567900.13},
                                                  {"category_name", "房产"},
                                                  {"description", "首付"}}}}};
    ctx.server.onJson("GET", "/accounts/a/1/statement", 200, big);
    open();
    const QStringList amounts{"99,999,999.99", "123,456,789.01", "88,888,888.88", "34,567,900.13"};
    // Tries a narrow and a wide window, since the column widths depend on the width of the table.
    for (const int width : {600, 1280}) {
        SCOPED_TRACE(width);
        screen->resize(width, 800);
        StatementTable *table = screen->table();
        // The resize has to take effect before the table is painted and measured.
        ASSERT_TRUE(test::settle());
        QList<test::PaintedText> painted = test::paintedTextItems(table->viewport());
        const QList<StatementTable::Column> cols = table->columns(table->viewport()->width());
        const int pad = st::statementTable.cellPadding;
        for (const QString &amount : amounts) {
            // Looks for the complete string, so an amount that was shortened or split while
            // painting is not found.
            const auto it = std::find_if(painted.cbegin(), painted.cend(),
                                         [&](const test::PaintedText &t) { return t.text == amount; });
            ASSERT_NE(it, painted.cend()) << amount.toStdString() << " painted as "
                                          << test::paintedTexts(table->viewport()).join('|').toStdString();
            // Its column (income and expense share a font and a width rule) holds it.
            const qreal needs = QFontMetricsF(it->font).horizontalAdvance(amount);
            // The leading digits identify the column: 99 is the income, 88 the expense, and the
            // two remaining amounts are running balances.
            const int column = amount.startsWith("99") ? 3 : amount.startsWith("88") ? 4 : 5;
            EXPECT_LE(needs, cols.at(column).width - pad) << amount.toStdString();
        }
        // The columns stay inside the table, the text columns keep room.
        EXPECT_LE(cols.last().x + cols.last().width, table->viewport()->width());
        EXPECT_GT(cols.at(2).width, 0);
        // The income column starts exactly where the summary column ends, with no gap or overlap.
        EXPECT_EQ(cols.at(3).x, cols.at(2).x + cols.at(2).width);
    }
}
