#include "models/format_money.h"
#include "providers/app_stores.h"
#include "providers/auth_provider.h"
#include "providers/person_provider.h"
#include "providers/transaction_provider.h"
#include "screens/money/time_range_selector.h"
#include "screens/money/transaction_form_page.h"
#include "screens/money/transaction_form_sheet.h"
#include "screens/money/transaction_list_model.h"
#include "screens/money/transaction_row_delegate.h"
#include "screens/money/transaction_screen.h"
#include "services/app_services.h"
#include "services/local_database.h"
#include "services/person_service.h"
#include "services/preferences.h"
#include "services/sync_manager.h"
#include "services/transaction_service.h"
#include "widgets/async_submit_button.h"
#include "widgets/confirm_dialog.h"
#include "widgets/floating_action_button.h"
#include "widgets/navigator.h"
#include "widgets/offline_banner.h"
#include "widgets/onboarding_targets.h"
#include "widgets/swipe_list_view.h"
#include "widgets/text_form_field.h"

#include "support/async_test.h"
#include "support/dialog_window.h"
#include "support/fake_clock.h"
#include "support/held_reply.h"
#include "support/list_end.h"
#include "support/offline_writes.h"
#include "support/painted_texts.h"
#include "support/qt_printers.h"
#include "support/record_ids.h"
#include "support/screen_fixture.h"
#include "support/server_records.h"
#include "support/settle.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <functional>

namespace {

QJsonObject pageOf(const QJsonArray &items)
{
    return QJsonObject{{"items", items}, {"total", items.size()}, {"page", 1}, {"page_size", 500}};
}

class TransactionScreenTest : public ScreenFixture {
protected:
    TransactionScreenTest() : ScreenFixture(QDateTime(QDate(2024, 3, 20), QTime(10, 0)))
    {
        signIn();
        showNavigator(480, 900);
        ctx.server.onJson("GET", "/transaction-categories/", 200,
                          QJsonArray{QJsonObject{{"id", "food"}, {"name", "餐饮"}, {"direction", "expense"}}});
        ctx.server.onJson("GET", "/accounts/", 200,
                          QJsonArray{QJsonObject{{"id", "a1"}, {"name", "现金"}, {"account_type", "cash"}},
                                     QJsonObject{{"id", "a2"}, {"name", "银行"}, {"account_type", "bank"}}});
        ctx.server.onJson("GET", "/persons/", 200,
                          pageOf({QJsonObject{{"id", "p1"}, {"user_id", "u1"}, {"name", "张三"}},
                                  QJsonObject{{"id", "p2"}, {"user_id", "u1"}, {"name", "李四"}}}));
    }
    void serve(const QJsonArray &rows) { ctx.server.onJson("GET", "/transactions/", 200, rows); }

    TransactionScreen *open()
    {
        screen = new TransactionScreen(*stores);
        nav->push(screen);
        EXPECT_TRUE(test::spinUntil([&] { return ctx.server.count("GET", "/transactions/") > 0; }));
        EXPECT_TRUE(test::spinUntil([&] { return !screen->isLoading() && !stores->transactions().isLoading(); }));
        EXPECT_TRUE(test::settle());
        return screen;
    }

    // The first transaction starts right under the period and the summary.
    bool rowsStartUnderTheHeader() const
    {
        SwipeListView *list = screen->listView();
        QWidget *header = list->indexWidget(list->model()->index(0, 0));
        if (!header || list->model()->rowCount() < 2)
            return false;
        return list->rowRect(list->model()->index(1, 0)).top() == header->geometry().bottom() + 1
            && header->height() == header->sizeHint().height();
    }

    QList<RestRequest> listReads(const QString &limit)
    {
        QList<RestRequest> out;
        for (const RestRequest &r : ctx.server.requestsTo("GET", "/transactions/"))
            if (r.queryValue("limit") == limit)
                out.append(r);
        return out;
    }

    // A 12.50 expense saved through the store while the server cannot be
    // reached: its id, or "" when it was not saved.
    QString saveLunchOffline(QDate day)
    {
        ctx.server.on("POST", "/transactions/", RestReply{.drop = true});
        TransactionFields lunch;
        lunch.amount = 12.5;
        lunch.direction = "expense";
        lunch.type = "daily";
        lunch.description = "午饭";
        lunch.date = day.startOfDay();
        if (!test::await(stores->transactions().createTransaction(lunch)))
            return {};
        return stores->transactions().transactions().first().id();
    }

    QString rowText(const QString &id, const char *label)
    {
        const TransactionListRow *row = screen->rowFor(id);
        if (!row)
            return QStringLiteral("<none>");
        const QString which = QString::fromLatin1(label);
        if (which == "rowDate")
            return row->date;
        if (which == "rowTitle")
            return row->title;
        if (which == "rowSubtitle")
            return row->subtitle;
        if (which == "rowAmount")
            return row->amount;
        return row->directionLabel;
    }

    LocalDatabase &db = ctx.database();
    TransactionScreen *screen = nullptr;
};

}  // namespace

TEST_F(TransactionScreenTest, LoadsTheMonthWithCategoriesAccountsAndTheEarliestDate)
{
    serve({test::transactionRecord("t1", "expense", 30, "2024-03-05"),
           test::transactionRecord("t0", "income", 5, "2023-07-01")});
    open();
    const QList<RestRequest> month = listReads("100");
    ASSERT_EQ(month.size(), 1);
    EXPECT_EQ(month.first().queryValue("start_date"), "2024-03-01");
    EXPECT_EQ(month.first().queryValue("end_date"), "2024-03-20");
    const QList<RestRequest> all = listReads("1000");
    ASSERT_EQ(all.size(), 1);
    EXPECT_FALSE(all.first().hasQueryKey("start_date"));
    EXPECT_EQ(ctx.server.count("GET", "/transaction-categories/"), 1);
    EXPECT_EQ(ctx.server.count("GET", "/accounts/"), 1);
    EXPECT_EQ(screen->earliestDate(), QDate(2023, 7, 1).startOfDay());
    EXPECT_EQ(screen->range().start, QDate(2024, 3, 1).startOfDay());
    EXPECT_EQ(screen->periodChooser()->selectedPeriod(), "本月");

    // A pull reloads the transactions of the period only.
    ctx.server.clearRequests();
    screen->_refreshFromPull();
    ASSERT_TRUE(test::spinUntil([&] { return ctx.server.count("GET", "/transactions/") == 1; }));
    EXPECT_EQ(listReads("100").size(), 1);
    EXPECT_EQ(ctx.server.count("GET", "/accounts/"), 0);
    EXPECT_EQ(ctx.server.count("GET", "/transaction-categories/"), 0);

    // A chosen period reloads with its days; the earliest date is known already.
    ctx.server.clearRequests();
    screen->onPeriodChanged({QDate(2024, 2, 1).startOfDay(), QDate(2024, 2, 29).startOfDay()});
    ASSERT_TRUE(test::spinUntil([&] { return ctx.server.count("GET", "/accounts/") == 1 && !screen->isLoading(); }));
    ASSERT_EQ(listReads("100").size(), 1);
    EXPECT_EQ(listReads("100").first().queryValue("end_date"), "2024-02-29");
    EXPECT_TRUE(listReads("1000").isEmpty());
    EXPECT_EQ(screen->periodChooser()->selectedPeriod(), "上月");
}

TEST_F(TransactionScreenTest, ThePeriodChooserReloadsWithTheChosenPreset)
{
    clock->setNow(QDateTime(QDate(2024, 3, 31), QTime(8, 0)));
    serve({test::transactionRecord("t1", "expense", 30, "2024-03-05")});
    open();
    const auto choose = [&](const QString &preset) {
        ctx.server.clearRequests();
        screen->periodChooser()->choosePreset(preset);
        EXPECT_TRUE(test::spinUntil([&] { return listReads("100").size() == 1 && !screen->isLoading(); }));
        EXPECT_TRUE(test::settle());
        return std::pair{listReads("100").first().queryValue("start_date"),
                         listReads("100").first().queryValue("end_date")};
    };
    EXPECT_EQ(choose("上月"), (std::pair<QString, QString>{"2024-02-01", "2024-02-29"}));
    EXPECT_EQ(screen->periodChooser()->selectedPeriod(), "上月");
    EXPECT_EQ(choose("本年"), (std::pair<QString, QString>{"2024-01-01", "2024-12-31"}));
    EXPECT_EQ(choose("全部"), (std::pair<QString, QString>{"2024-03-05", "2024-03-31"}));  // from the earliest record
    EXPECT_EQ(screen->periodChooser()->selectedPeriod(), "全部");
}

TEST_F(TransactionScreenTest, AnEmptyFirstMonthOn31JanuaryWidensToTheYearOnce)
{
    clock->setNow(QDateTime(QDate(2026, 1, 31), QTime(23, 0)));
    serve({});
    open();
    ASSERT_TRUE(test::spinUntil([&] { return listReads("100").size() == 2 && !screen->isLoading(); }));
    ASSERT_TRUE(test::settle());  // settled: a third read would be counted
    const QList<RestRequest> loads = listReads("100");
    ASSERT_EQ(loads.size(), 2);
    EXPECT_EQ(loads.at(0).queryValue("end_date"), "2026-01-31");
    EXPECT_EQ(loads.at(1).queryValue("start_date"), "2026-01-01");
    EXPECT_EQ(loads.at(1).queryValue("end_date"), "2026-12-31");
    EXPECT_EQ(screen->range().end, QDate(2026, 12, 31).startOfDay());
    EXPECT_EQ(screen->periodChooser()->selectedPeriod(), "本年");
    EXPECT_EQ(screen->emptyText(), "暂无交易记录，点击右下角 + 记账");
    EXPECT_FALSE(screen->earliestDate());
}

TEST_F(TransactionScreenTest, SummaryAddsThePeriodInCentsAndCountsTransfersApart)
{
    serve({test::transactionRecord("i", "income", 100, "2024-03-02"),
           test::transactionRecord("e", "expense", 29.7, "2024-03-03"),
           test::transactionRecord("c1", "expense", 0.1, "2024-03-04"),
           test::transactionRecord("c2", "expense", 0.2, "2024-03-04"),
           test::transactionRecord("x1", "transfer", 50, "2024-03-05"),
           test::transactionRecord("x2", "transfer", "50", "2024-03-06"),
           test::transactionRecord("old", "expense", 1000, "2024-02-28"),
           test::transactionRecord("nodate", "expense", 7, QJsonValue::Null)});
    open();
    EXPECT_EQ(screen->balanceText(), "70.00");
    EXPECT_EQ(screen->incomeText(), "100.00");
    EXPECT_EQ(screen->expenseText(), "30.00");
    EXPECT_EQ(screen->transferText(), "转账 2 笔 · 100.00（不计入收支）");
    EXPECT_EQ(screen->shownIds().size(), 8);  // the list is not filtered by the period
    EXPECT_EQ(rowText("nodate", "rowDate"), "");
    EXPECT_TRUE(test::spinUntil([&] { return rowsStartUnderTheHeader(); }));

    serve({test::transactionRecord("e", "expense", 30, "2024-03-03")});
    screen->_refreshFromPull();
    ASSERT_TRUE(test::spinUntil([&] { return screen->shownIds() == QStringList{"e"}; }));
    EXPECT_EQ(screen->balanceText(), "-30.00");
    EXPECT_EQ(screen->transferText(), "");
    // Without the transfer line the header is lower; the rows follow it up.
    EXPECT_TRUE(test::spinUntil([&] { return rowsStartUnderTheHeader(); }));
}

TEST_F(TransactionScreenTest, RowsShowTitlesPeopleAndSignedAmounts)
{
    serve({test::transactionRecord(
               "t1", "expense", 300, "2025-03-05T01:00:00+08:00",
               {{"category_id", "food"}, {"person_ids", QJsonArray{"p1", "p2", "gone"}}, {"description", "聚餐"}}),
           test::transactionRecord("t2", "expense", 5, "2024-03-02", {{"category_id", "unknown"}, {"person_id", "p2"}}),
           test::transactionRecord("t3", "transfer", 50, "2024-03-03",
                                   {{"account_id", "a1"}, {"target_account_id", "a2"}}),
           test::transactionRecord("t4", "transfer", 50, "2024-03-03",
                                   {{"account_id", "a1"}, {"target_account_id", "zz"}}),
           test::transactionRecord("t5", "income", 1234567, "2024-03-04")});
    open();
    test::await(stores->persons().loadPersons());
    ASSERT_TRUE(test::settle());
    EXPECT_EQ(rowText("t1", "rowDate"), "2025-03-05");
    EXPECT_EQ(rowText("t1", "rowTitle"), "餐饮");
    EXPECT_EQ(rowText("t1", "rowSubtitle"), "张三 等2人 · 聚餐");
    EXPECT_EQ(rowText("t1", "rowAmount"), "-300.00");
    EXPECT_EQ(rowText("t1", "rowDirection"), "支出");
    EXPECT_EQ(rowText("t2", "rowTitle"), "日常");
    EXPECT_EQ(rowText("t3", "rowTitle"), "现金 → 银行");
    EXPECT_EQ(rowText("t4", "rowTitle"), "转账");
    EXPECT_EQ(rowText("t3", "rowAmount"), "50.00");
    EXPECT_EQ(rowText("t5", "rowDirection"), "收入");
    EXPECT_EQ(
        TransactionScreen::_personLabel(stores->transactions().transactions().first(), stores->persons().namesById()),
        "张三 等2人");
    EXPECT_EQ(
        TransactionScreen::_personLabel(stores->transactions().transactions().at(1), stores->persons().namesById()),
        "李四");
}

TEST_F(TransactionScreenTest, ARowWithoutAKnownCategoryIsTitledByItsTypesLabel)
{
    const auto ofType = [](const QString &id, const QString &direction, const QString &type, QJsonObject extra) {
        QJsonObject record = test::transactionRecord(id, direction, 7, "2024-03-05", std::move(extra));
        record.insert("type", type);
        return record;
    };
    serve({ofType("o1", "expense", "other", {}), ofType("o2", "expense", "mystery", {{"category_id", "gone"}}),
           ofType("o3", "income", "gift", {}), ofType("o4", "expense", "other", {{"category_id", "food"}})});
    open();
    const struct {
        const char *id;
        const char *title;
    } cases[] = {{"o1", "其他"}, {"o2", "其他"}, {"o3", "礼物"}, {"o4", "餐饮"}};
    for (const auto &c : cases)
        EXPECT_EQ(rowText(c.id, "rowTitle"), QString::fromUtf8(c.title)) << c.id;
}

TEST_F(TransactionScreenTest, ALinkedPersonIsNamedWhateverThePeopleListLoaded)
{
    // 王五 is not on the people's first page; an earlier sync left everyone in the cache.
    db.cachePersons({QJsonObject{{"id", "p9"}, {"user_id", "u1"}, {"name", "王五"}, {"is_active", 1}}});
    ctx.server.onJson("GET", "/persons/search", 200,
                      QJsonArray{QJsonObject{{"id", "p2"}, {"user_id", "u1"}, {"name", "李四"}}});
    serve({test::transactionRecord("t1", "expense", 2.675, "2024-03-05",
                                   {{"person_ids", QJsonArray{"p9"}}, {"description", "请王五吃饭"}}),
           test::transactionRecord("t2", "expense", 3, "2024-03-04", {{"person_id", "p1"}})});
    open();
    PersonProvider &persons = stores->persons();
    const struct {
        const char *after;
        std::function<QCoro::Task<void>()> step;
    } steps[] = {
        {"the first page", [&] { return persons.loadPersons(true); }},
        {"a search that finds someone else", [&] { return persons.searchPersons(QStringLiteral("李")); }},
        {"the first page again", [&] { return persons.loadPersons(true); }},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.after);
        test::await(s.step());
        ASSERT_TRUE(test::settle());
        EXPECT_EQ(rowText("t1", "rowSubtitle"), "王五 · 请王五吃饭");
        EXPECT_EQ(rowText("t2", "rowSubtitle"), "张三");
    }
}

TEST_F(TransactionScreenTest, APersonAPullBringsNamesTheRowsThatLinkThem)
{
    test::servePulledPeople(ctx.server, {{"p9", "王五"}});
    serve({test::transactionRecord("t1", "expense", 2.675, "2024-03-05",
                                   {{"person_ids", QJsonArray{"p9"}}, {"description", "请王五吃饭"}})});
    open();
    test::await(stores->persons().loadPersons(true));
    ASSERT_TRUE(test::settle());
    EXPECT_EQ(rowText("t1", "rowSubtitle"), "请王五吃饭");

    test::await(ctx.services().sync().pullFromCloud());
    EXPECT_TRUE(test::spinUntil([&] { return rowText("t1", "rowSubtitle") == "王五 · 请王五吃饭"; }))
        << rowText("t1", "rowSubtitle").toStdString();
}

TEST_F(TransactionScreenTest, DeletingAsksFirstAndReportsTheOutcome)
{
    serve({test::transactionRecord("t1", "expense", 3, "2024-03-05", {{"category_id", "food"}}),
           test::transactionRecord("t2", "expense", 4, "2024-03-05", {{"description", "咖啡"}})});
    ctx.server.onJson("DELETE", "/transactions/t1", 200, QJsonObject{{"id", "t1"}, {"status", "deleted"}});
    ctx.server.onJson("DELETE", "/transactions/t2", 409, QJsonObject{{"detail", "已锁定"}});
    open();
    const auto remove = [&](const QString &id, const QString &question) {
        SwipeListView *list = screen->listView();
        const QModelIndex index = screen->indexFor(id);
        list->openRow(index);
        ASSERT_TRUE(test::spinUntil([&] { return list->offsetOf(index) == list->paneWidth(); }));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->actionRect(index, QStringLiteral("delete")).center());
        ConfirmDialog *dialog = nullptr;
        ASSERT_TRUE(test::spinUntil([&] { return (dialog = test::openDialog<ConfirmDialog>(nav.get())) != nullptr; }));
        // The question stands over a closed row, not the open pane.
        EXPECT_EQ(list->offsetOf(index), 0);
        EXPECT_FALSE(list->isOpen(index));
        EXPECT_TRUE(dialog->findChildren<QLabel *>().size() > 0);
        bool asked = false;
        for (QLabel *l : dialog->findChildren<QLabel *>())
            asked = asked || l->text() == question;
        EXPECT_TRUE(asked) << question.toStdString();
        dialog->confirmButton()->click();
        ASSERT_TRUE(test::spinUntil([&] { return !bars.isEmpty(); }));
    };
    // Without a note the record is named as its row names it: by its category.
    remove("t1", "确定删除这笔支出「餐饮」吗？");
    EXPECT_EQ(bars.last(), "已删除");
    EXPECT_EQ(screen->shownIds(), QStringList{"t2"});
    bars.clear();
    remove("t2", "确定删除这笔支出「咖啡」吗？");
    // A refusal gives the server's reason, and the tab is not offline for it.
    EXPECT_EQ(bars.last(), "删除失败: 已锁定");
    EXPECT_EQ(screen->shownIds(), QStringList{"t2"});
    EXPECT_FALSE(screen->findChild<OfflineBanner *>()->isVisible());
}

TEST_F(TransactionScreenTest, ARefusedEntrySaysTheServersReasonAndTheTabStaysOnline)
{
    serve({test::transactionRecord("big", "income", 5e16, "2024-03-05")});
    ctx.server.onJson("POST", "/transactions/", 422, QJsonObject{{"detail", "金额超出可合计的范围"}});
    ctx.server.onJson("GET", "/transaction-categories/", 200,
                      QJsonArray{QJsonObject{{"id", "salary"}, {"name", "工资"}, {"direction", "income"}}});
    open();
    auto *banner = screen->findChild<OfflineBanner *>();
    ASSERT_NE(banner, nullptr);
    EXPECT_FALSE(banner->isVisible());

    screen->addButton()->click();
    TransactionFormPage *page = nullptr;
    ASSERT_TRUE(test::spinUntil([&] { return (page = qobject_cast<TransactionFormPage *>(nav->currentPage())); }));
    TransactionFormSheet *sheet = page->sheet();
    ASSERT_TRUE(test::spinUntil([&] { return !stores->transactions().accounts().isEmpty(); }));
    sheet->selectDirection("income");
    ASSERT_TRUE(test::spinUntil([&] { return sheet->categoryId() == QStringLiteral("salary"); }));
    sheet->amountField()->setText("50000000000000000");
    sheet->chooseAccount("a1");
    sheet->saveButton()->click();
    ASSERT_TRUE(test::spinUntil([&] { return !bars.isEmpty(); }));
    // Trying again cannot help: the user reads why, and the entry stays open.
    EXPECT_EQ(bars.last(), "金额超出可合计的范围");
    EXPECT_EQ(nav->currentPage(), page);
    EXPECT_EQ(ctx.server.count("POST", "/transactions/"), 1);

    nav->pop();
    ASSERT_TRUE(test::spinUntil([&] { return nav->currentPage() == screen; }));
    EXPECT_TRUE(test::settle());
    EXPECT_FALSE(stores->transactions().isOffline());
    EXPECT_FALSE(banner->isVisible());
    EXPECT_EQ(screen->shownIds(), QStringList{"big"});
}

TEST_F(TransactionScreenTest, TheGuideFindsTheRealButtonsAndThePagesAreWiredLater)
{
    serve({});
    open();
    EXPECT_EQ(OnboardingTargets::find(nav.get(), QStringLiteral("transaction.add")), screen->addButton());
    EXPECT_EQ(OnboardingTargets::find(nav.get(), QStringLiteral("transaction.stats")), screen->statsButton());
    EXPECT_EQ(OnboardingTargets::find(nav.get(), QStringLiteral("transaction.accounts")), screen->accountsButton());
    EXPECT_FALSE(screen->statsButton()->isEnabled());
    EXPECT_FALSE(screen->accountsButton()->isEnabled());
    std::optional<TransactionScreen::Range> asked;
    screen->setStatsPageFactory([&asked](TransactionScreen::Range range) {
        asked = range;
        return new QWidget;
    });
    ASSERT_TRUE(screen->statsButton()->isEnabled());
    screen->statsButton()->click();
    EXPECT_EQ(asked->start, screen->range().start);

    screen->addButton()->click();
    ASSERT_TRUE(test::spinUntil([&] { return qobject_cast<TransactionFormPage *>(nav->currentPage()) != nullptr; }));
    EXPECT_EQ(qobject_cast<TransactionFormPage *>(nav->currentPage())->title(), "记一笔");
}

TEST_F(TransactionScreenTest, RowsAndTotalsShowTheSameCents)
{
    // Each row is shown from the cents the sums add: 2.675 is -2.68 in its row
    // and 2.68 in 支出. Summed as doubles these rows would give 3.81, not 3.83.
    QJsonArray rows{test::transactionRecord("e1", "expense", 2.675, "2024-03-05"),
                    test::transactionRecord("e2", "expense", 1.115, "2024-03-05")};
    for (int i = 0; i < 3; ++i)
        rows.append(test::transactionRecord(QStringLiteral("z%1").arg(i), "expense", 0.005, "2024-03-06"));
    for (int i = 0; i < 10; ++i)
        rows.append(test::transactionRecord(QStringLiteral("i%1").arg(i), "income", 0.1, "2024-03-07"));
    serve(rows);
    open();
    EXPECT_EQ(rowText("e1", "rowAmount"), "-2.68");
    EXPECT_EQ(rowText("e2", "rowAmount"), "-1.12");
    EXPECT_EQ(rowText("z0", "rowAmount"), "-0.01");
    EXPECT_EQ(rowText("i0", "rowAmount"), "0.10");
    EXPECT_EQ(screen->expenseText(), "3.83");
    EXPECT_EQ(screen->incomeText(), "1.00");
    EXPECT_EQ(screen->balanceText(), "-2.83");
}

TEST_F(TransactionScreenTest, AmountsTooLargeToHoldShowNoFigureInTheirRowsAndSums)
{
    struct Case {
        const char *name;
        QJsonArray rows;
        const char *row;
        const char *income;
        const char *expense;
    };
    const Case cases[] = {
        // Each row fits in cents, their sum does not: no wrapped negative income.
        {"sum beyond 64 bits",
         {test::transactionRecord("r", "income", 5e16, "2024-03-05"),
          test::transactionRecord("s", "income", 5e16, "2024-03-06")},
         "50,000,000,000,000,000.00",
         "--",
         "0.00"},
        // A row too large for cents: no figure in its row, nor in the sums it is part of.
        {"amount beyond 64 bits",
         {test::transactionRecord("r", "expense", 1e308, "2024-03-05"),
          test::transactionRecord("s", "income", 3, "2024-03-06")},
         "--",
         "3.00",
         "--"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        serve(c.rows);
        open();
        EXPECT_EQ(rowText("r", "rowAmount"), c.row);
        EXPECT_EQ(screen->incomeText(), c.income);
        EXPECT_EQ(screen->expenseText(), c.expense);
        EXPECT_EQ(screen->balanceText(), "--");
        // Not the red of a negative balance.
        EXPECT_EQ(screen->findChild<QLabel *>(QStringLiteral("balanceValue"))->palette().color(QPalette::WindowText),
                  QColor(0xFF212121));
    }
}

TEST_F(TransactionScreenTest, AllCountsEveryRowItListsWhateverTheTimes)
{
    // Three transactions of today, read at 10:00; two carry a time and a zone.
    serve({test::transactionRecord("a", "expense", 1, "2024-03-20"),
           test::transactionRecord("b", "expense", 2, "2024-03-20T23:30:00-05:00"),
           test::transactionRecord("c", "income", 4, "2024-03-20T09:00:00+08:00")});
    open();
    ASSERT_EQ(screen->earliestDate(), QDate(2024, 3, 20).startOfDay());
    const auto choose = [&](const QString &preset) {
        screen->periodChooser()->choosePreset(preset);
        EXPECT_TRUE(test::spinUntil([&] { return !screen->isLoading() && !stores->transactions().isLoading(); }));
        EXPECT_TRUE(test::settle());
    };
    // 自定义 starts and ends at the moment of the choice; from the earliest day
    // to today it stays the user's 自定义, and counts the day's rows as 全部 does.
    for (const QString &preset : {QStringLiteral("自定义"), QStringLiteral("全部")}) {
        SCOPED_TRACE(preset.toStdString());
        choose(preset);
        EXPECT_EQ(screen->periodChooser()->selectedPeriod(), preset);
        EXPECT_EQ(screen->expenseText(), "3.00");
        EXPECT_EQ(screen->incomeText(), "4.00");
    }
    // Past midnight, with the tab still open, 全部 takes in what was recorded since.
    clock->setNow(QDateTime(QDate(2024, 3, 21), QTime(8, 0)));
    serve({test::transactionRecord("a", "expense", 1, "2024-03-20"),
           test::transactionRecord("b", "expense", 2, "2024-03-20T23:30:00-05:00"),
           test::transactionRecord("c", "income", 4, "2024-03-20T09:00:00+08:00"),
           test::transactionRecord("d", "expense", 5, "2024-03-21")});
    ctx.server.clearRequests();
    choose(QStringLiteral("全部"));
    ASSERT_EQ(listReads("100").size(), 1);
    EXPECT_EQ(listReads("100").first().queryValue("end_date"), "2024-03-21");
    EXPECT_EQ(screen->periodChooser()->selectedPeriod(), "全部");
    EXPECT_EQ(screen->expenseText(), "8.00");
}

TEST_F(TransactionScreenTest, RowsFitTheListsWidthWhenTheWindowSizedItDuringTheFirstLoad)
{
    // The window takes its size while the first load runs: the spinner stands
    // in the list's place, and the list learns its width only when shown again.
    HeldReply held;
    ctx.server.on("GET", "/transactions/", held.reply());
    const QJsonArray rows{test::transactionRecord("t1", "expense", 30, "2024-03-05")};
    const auto rowFonts = [&] {
        return qobject_cast<TransactionRowDelegate *>(screen->listView()->itemDelegate())->narrow() ? "narrow" : "wide";
    };
    struct Case {
        const char *name;
        int from;
        int to;
        const char *fonts;
    };
    for (const Case &c : {Case{"widened", 300, 1280, "wide"}, Case{"narrowed", 1280, 300, "narrow"}}) {
        SCOPED_TRACE(c.name);
        signIn();  // an empty store: the spinner
        nav->resize(c.from, 900);
        screen = new TransactionScreen(*stores);
        nav->push(screen);
        ASSERT_TRUE(test::spinUntil([&] { return held.waiting() == 2 && screen->isLoading(); }));
        test::runPostedEvents();
        ASSERT_FALSE(screen->listView()->isVisible());
        nav->resize(c.to, 900);
        test::runPostedEvents();
        held.release(200, rows);
        ASSERT_TRUE(test::spinUntil([&] { return !screen->isLoading() && screen->listView()->isVisible(); }));
        ASSERT_TRUE(test::settle());
        EXPECT_EQ(std::string(rowFonts()), c.fonts);
        nav->pop();
        ASSERT_TRUE(test::settle());
    }
}

TEST_F(TransactionScreenTest, RowsAreNamedWhenTheSignedInUserCarriesNoId)
{
    // After a restart the server's "/auth/me" answers without an "id": the user
    // is signed in all the same, and the shell loads the tab's transactions.
    ctx.secrets->put(AuthProvider::tokenKey, QStringLiteral("stored-token"));
    ctx.preferences->setString(AuthProvider::userKey, QStringLiteral(R"({"id":"u1","username":"tester"})"));
    ctx.server.onJson("GET", "/auth/me", 200, QJsonObject{{"username", "tester"}});
    auto auth = ctx.restored();
    ASSERT_TRUE(auth->isSignedIn());
    ASSERT_FALSE(auth->userId());
    // The accounts name their owner: without a user id to file them under, the
    // cache could not keep accounts that leave it out, so they would not be shown.
    ctx.server.onJson(
        "GET", "/accounts/", 200,
        QJsonArray{QJsonObject{{"id", "a1"}, {"user_id", "u1"}, {"name", "现金"}, {"account_type", "cash"}},
                   QJsonObject{{"id", "a2"}, {"user_id", "u1"}, {"name", "银行"}, {"account_type", "bank"}}});
    makeStores(std::move(auth));
    serve({test::transactionRecord("t1", "expense", 30, "2024-03-05", {{"category_id", "food"}}),
           test::transactionRecord("t2", "transfer", 50, "2024-03-06",
                                   {{"account_id", "a1"}, {"target_account_id", "a2"}})});
    test::await(stores->transactions().loadTransactions());
    ASSERT_EQ(stores->transactions().transactions().size(), 2);

    open();
    EXPECT_EQ(rowText("t1", "rowTitle"), "餐饮");
    EXPECT_EQ(rowText("t2", "rowTitle"), "现金 → 银行");
    EXPECT_EQ(ctx.server.count("GET", "/transaction-categories/"), 1);
}

// Saved while the server was down, an expense stays in 记账 and its totals when
// the server answers again (the server's list does not hold it yet), that
// first answer starts a sync that offers it to the server without a focus
// change, and after a restart over the same cache it still shows until a push
// has it.
TEST_F(TransactionScreenTest, AnExpenseSavedWhileTheServerWasDownStaysListedWhenItAnswersAgain)
{
    serve({test::transactionRecord("t1", "expense", 30, "2024-03-05")});
    ctx.server.onJson("POST", "/auth/devices/register", 200, QJsonObject{{"id", "reg-1"}, {"is_active", true}});
    ctx.server.onJson("POST", "/sync/pull", 200, QJsonObject{{"records", QJsonArray()}, {"has_more", false}});
    // The server takes no push yet: the expense waits on this device.
    ctx.server.onJson("POST", "/sync/push", 503, QJsonObject{{"detail", "busy"}});
    ctx.services().startAutoSync(*ctx.preferences);
    open();
    ASSERT_EQ(screen->expenseText(), "30.00");

    const QString id = saveLunchOffline(QDate(2024, 3, 19));
    ASSERT_FALSE(id.isEmpty());
    ASSERT_EQ(test::idsOf(db.getPendingSync("u1", "transactions")), QStringList{id});

    // Back: a reload shows the server's rows and the one saved here.
    const int reads = ctx.server.count("GET", "/transactions/");
    screen->_refreshFromPull();
    ASSERT_TRUE(test::spinUntil(
        [&] { return ctx.server.count("GET", "/transactions/") > reads && !stores->transactions().isLoading(); }));
    ASSERT_TRUE(test::settle());
    EXPECT_EQ(rowText(id, "rowSubtitle"), "午饭");
    EXPECT_EQ(rowText(id, "rowAmount"), "-12.50");
    EXPECT_EQ(screen->expenseText(), "42.50");
    EXPECT_FALSE(stores->transactions().isOffline());
    ASSERT_TRUE(test::spinUntil([&] { return ctx.server.count("POST", "/sync/push") == 1; }));
    const QJsonArray pushed =
        FakeServer::jsonBody(ctx.server.requestsTo("POST", "/sync/push").first()).value("records").toArray();
    ASSERT_EQ(pushed.size(), 1);
    EXPECT_EQ(pushed.first().toObject().value("id"), QJsonValue(id));

    // The next start, over the same cache: still there until a push has it.
    screen = nullptr;
    startAgain();
    restore();
    showNavigator(480, 900);
    open();
    EXPECT_EQ(rowText(id, "rowAmount"), "-12.50");
    EXPECT_EQ(rowText("t1", "rowAmount"), "-30.00");
    EXPECT_EQ(screen->expenseText(), "42.50");
}

namespace {

// `count` transactions of March 2024, newest first: the first hundred from
// the 20th to the 17th, the rest from the 15th back, so the 16th falls
// between the first page and the second. Every tenth from the fourth is an
// income, every tenth from the eighth a transfer, the others expenses.
struct MarchRows {
    explicit MarchRows(int count)
    {
        for (int i = 0; i < count; ++i) {
            const int day = i < 100 ? 20 - i / 25 : 15 - (i - 100) / 25;
            const qint64 cents = 100 + (i * 37) % 1000;
            const char *direction = i % 10 == 3 ? "income" : i % 10 == 7 ? "transfer" : "expense";
            rows.append(test::transactionRecord(QStringLiteral("t%1").arg(i, 3, 10, QLatin1Char('0')), direction,
                                                double(cents) / 100, QDate(2024, 3, day).toString(Qt::ISODate)));
            (i % 10 == 3 ? incomeCents : i % 10 == 7 ? transferCents : expenseCents) += cents;
        }
    }
    QStringList ids() const
    {
        QStringList out;
        for (const QJsonValue &row : rows)
            out.append(row.toObject().value("id").toString());
        return out;
    }
    QJsonArray rows;
    qint64 incomeCents = 0;
    qint64 expenseCents = 0;
    qint64 transferCents = 0;
};

// The page of `rows` (newest first) that a paging server gives for the
// request: within its days, from "skip", at most "limit".
RestReply servedPage(const QJsonArray &rows, const RestRequest &request)
{
    const QString from = request.queryValue("start_date");
    const QString to = request.queryValue("end_date");
    const qsizetype skip = request.queryValue("skip").toLongLong();
    const qsizetype limit = request.queryValue("limit").toLongLong();
    QJsonArray page;
    qsizetype matched = 0;
    for (const QJsonValue &row : rows) {
        const QString day = row.toObject().value("date").toString();
        if ((!from.isEmpty() && day < from) || (!to.isEmpty() && day > to))
            continue;
        if (matched++ >= skip && page.size() < limit)
            page.append(row);
    }
    return RestReply::json(200, toJsonBytes(page));
}

}  // namespace

// 记账 reads every page of its period: the list reaches the oldest row and
// the totals are of every row, whatever a page holds.
TEST_F(TransactionScreenTest, TheListAndItsTotalsCoverEveryTransactionOfThePeriod)
{
    const struct {
        const char *name;
        int count;
        bool pages;  // the server honours skip and limit
        QStringList skips;  // of the period's reads
    } cases[] = {
        {"410 in the month", 410, true, {"0", "100", "200", "300", "400"}},
        {"one full page", 100, true, {"0", "100"}},
        {"a short page", 7, true, {"0"}},
        {"a server that does not page", 250, false, {"0", "100"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        signIn();  // fresh stores for each case
        const MarchRows march(c.count);
        ctx.server.onHandler("GET", "/transactions/", [&c, rows = march.rows](const RestRequest &request) {
            return c.pages ? servedPage(rows, request) : RestReply::json(200, toJsonBytes(rows));
        });
        ctx.server.clearRequests();
        open();
        QStringList skips;
        for (const RestRequest &r : listReads("100")) {
            EXPECT_EQ(r.queryValue("start_date"), "2024-03-01");
            skips << r.queryValue("skip");
        }
        EXPECT_EQ(skips, c.skips);
        EXPECT_EQ(screen->shownIds(), march.ids());
        EXPECT_EQ(screen->expenseText(), formatMoneyCompactCents(march.expenseCents));
        EXPECT_EQ(screen->incomeText(), formatMoneyCompactCents(march.incomeCents));
        EXPECT_EQ(screen->balanceText(), formatMoneyCompactCents(march.incomeCents - march.expenseCents));
        const int transfers = c.count / 10 + (c.count % 10 > 7 ? 1 : 0);
        EXPECT_EQ(screen->transferText(),
                  transfers == 0 ? QString()
                                 : QStringLiteral("转账 %1 笔 · %2（不计入收支）")
                                       .arg(transfers)
                                       .arg(formatMoneyCents(march.transferCents)));
        EXPECT_FALSE(stores->transactions().isOffline());
        nav->pop();
        screen = nullptr;
        ASSERT_TRUE(test::settle());
    }
}

// An expense saved while the server was down, dated between the first page
// and the second, shows once in the list and its totals when the server
// answers again; when a later page then fails, the cache's list stands for
// the whole, offline.
TEST_F(TransactionScreenTest, ARowSavedHereBetweenTwoPagesShowsOnceAndALaterFailureShowsTheCache)
{
    const MarchRows march(410);
    QSet<int> failing;
    ctx.server.onHandler("GET", "/transactions/", [&failing, rows = march.rows](const RestRequest &request) {
        const int skip = request.queryValue("skip").toInt();
        if (failing.contains(skip))
            return RestReply::json(503, toJsonBytes(QJsonObject{{"detail", "busy"}}));
        return servedPage(rows, request);
    });
    const QString id = saveLunchOffline(QDate(2024, 3, 16));
    ASSERT_FALSE(id.isEmpty());

    open();
    QStringList ids = march.ids();
    ids.insert(100, id);
    EXPECT_EQ(screen->shownIds(), ids);
    EXPECT_EQ(screen->expenseText(), formatMoneyCompactCents(march.expenseCents + 1250));
    EXPECT_FALSE(stores->transactions().isOffline());

    // The third page fails: the cache holds every row read, and the one saved here.
    failing.insert(200);
    ctx.server.clearRequests();
    screen->_refreshFromPull();
    ASSERT_TRUE(test::spinUntil([&] { return stores->transactions().isOffline(); }));
    ASSERT_TRUE(test::settle());
    EXPECT_EQ(ctx.server.count("GET", "/transactions/"), 3);
    QStringList shown = screen->shownIds();
    shown.sort();
    ids.sort();
    EXPECT_EQ(shown, ids);
    EXPECT_EQ(screen->expenseText(), formatMoneyCompactCents(march.expenseCents + 1250));
    EXPECT_TRUE(screen->findChild<OfflineBanner *>("offlineBanner")->isVisible());
}

// The earliest transaction is on the last page of the whole history: 全部
// starts there, and a reload without a period (a tab switch) keeps the
// month's totals whole.
TEST_F(TransactionScreenTest, TheWholeHistoryReachesTheEarliestDateAndAReloadWithoutAPeriod)
{
    // 1,206 transactions, newest first, three a day back from 20 March 2024.
    QJsonArray rows;
    qint64 marchCents = 0;
    const QDate newest(2024, 3, 20);
    for (int i = 0; i < 1206; ++i) {
        const QDate day = newest.addDays(-i / 3);
        const qint64 cents = 100 + i % 50;
        rows.append(test::transactionRecord(QStringLiteral("t%1").arg(i, 4, 10, QLatin1Char('0')), "expense",
                                            double(cents) / 100, day.toString(Qt::ISODate)));
        if (day >= QDate(2024, 3, 1))
            marchCents += cents;
    }
    const QDate oldest = newest.addDays(-1205 / 3);
    ctx.server.onHandler("GET", "/transactions/",
                         [rows](const RestRequest &request) { return servedPage(rows, request); });
    open();
    QStringList skips;
    for (const RestRequest &r : listReads("1000"))
        skips << r.queryValue("skip");
    EXPECT_EQ(skips, (QStringList{"0", "1000"}));
    EXPECT_EQ(screen->earliestDate(), oldest.startOfDay());
    EXPECT_EQ(screen->expenseText(), formatMoneyCompactCents(marchCents));

    // As the tab switch reloads the store: every transaction, the month's totals unchanged.
    test::await(stores->transactions().loadTransactions());
    ASSERT_TRUE(test::settle());
    EXPECT_EQ(screen->shownIds().size(), rows.size());
    EXPECT_EQ(screen->expenseText(), formatMoneyCompactCents(marchCents));

    ctx.server.clearRequests();
    screen->periodChooser()->choosePreset("全部");
    ASSERT_TRUE(test::spinUntil([&] { return !listReads("100").isEmpty() && !screen->isLoading(); }));
    ASSERT_TRUE(test::settle());
    EXPECT_EQ(listReads("100").first().queryValue("start_date"), oldest.toString(Qt::ISODate));
    EXPECT_EQ(screen->shownIds().size(), rows.size());
    EXPECT_EQ(screen->shownIds().last(), QStringLiteral("t1205"));
}

// In a narrow window each summary figure is shown whole inside its box:
// shrunk where its column is narrower than the figure, at full size where it fits.
TEST_F(TransactionScreenTest, SummaryFiguresFitTheirBoxesInANarrowWindow)
{
    const struct {
        const char *name;
        double income;
        double expense;
        bool shrunk;  // the balance no longer fits at its full size
    } cases[] = {
        {"small sums", 100, 29.7, false},
        {"sums in ten-thousands", 98765432101.23, 1234567.89, true},
        {"sums near the largest", 40000000000000000.0, 50000000000000000.0, true},
    };
    nav->resize(420, 900);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        serve({test::transactionRecord("i", "income", c.income, "2024-03-05"),
               test::transactionRecord("e", "expense", c.expense, "2024-03-06")});
        open();
        auto *card = screen->findChild<QWidget *>(QStringLiteral("summaryCard"));
        ASSERT_NE(card, nullptr);
        for (const char *name : {"balanceValue", "incomeValue", "expenseValue"}) {
            SCOPED_TRACE(name);
            auto *figure = screen->findChild<QLabel *>(QString::fromLatin1(name));
            ASSERT_NE(figure, nullptr);
            const QList<test::PaintedText> painted = test::paintedTextItems(figure);
            ASSERT_EQ(painted.size(), 1);
            EXPECT_EQ(painted[0].text, figure->text());
            EXPECT_LE(QFontMetricsF(painted[0].font).horizontalAdvance(painted[0].text),
                      figure->contentsRect().width());
            EXPECT_TRUE(card->rect().contains(QRect(figure->mapTo(card, QPoint(0, 0)), figure->size())));
            if (figure->objectName() == QLatin1String("balanceValue")) {
                EXPECT_EQ(painted[0].font.pixelSize() < figure->font().pixelSize(), c.shrunk);
            }
        }
        nav->pop();
        ASSERT_TRUE(test::settle());
    }
}

// Bookings of one day stand as the server lists them, newest made first,
// whether the list came from the server or, offline, from the cache: one made
// since the last read is first in both, not last offline.
TEST_F(TransactionScreenTest, BookingsOfOneDayStandInTheSameOrderOnlineAndOffline)
{
    const auto booked = [](const char *id, const char *made) {
        return test::transactionRecord(id, "expense", 10, "2024-03-05", {{"created_at", made}});
    };
    serve({booked("b", "2024-03-05T09:00:00"), booked("a", "2024-03-05T08:00:00")});
    open();
    ctx.server.onJson("POST", "/transactions/", 201, booked("c", "2024-03-05T12:00:00"));
    TransactionFields lunch;
    lunch.amount = 10;
    lunch.direction = "expense";
    lunch.type = "daily";
    lunch.date = QDate(2024, 3, 5).startOfDay();
    ASSERT_TRUE(test::await(stores->transactions().createTransaction(lunch)));
    ASSERT_TRUE(test::settle());
    const QStringList online{"c", "b", "a"};
    ASSERT_EQ(screen->shownIds(), online);

    ctx.server.on("GET", "/transactions/", RestReply{.drop = true});
    const int reads = ctx.server.count("GET", "/transactions/");
    screen->_refreshFromPull();
    ASSERT_TRUE(test::spinUntil(
        [&] { return ctx.server.count("GET", "/transactions/") > reads && !stores->transactions().isLoading(); }));
    ASSERT_TRUE(test::settle());
    ASSERT_TRUE(stores->transactions().isOffline());
    EXPECT_EQ(screen->shownIds(), online);
}

// A booking the cache takes because the server cannot be reached leaves the
// tab offline: the banner stays after each write.
TEST_F(TransactionScreenTest, TheOfflineBannerStaysAfterAWriteWhileTheServerIsDown)
{
    serve({test::transactionRecord("t1", "expense", 30, "2024-03-05"),
           test::transactionRecord("t2", "expense", 20, "2024-03-06")});
    open();
    for (const char *path : {"/transactions/", "/transactions/*"}) {
        for (const char *method : {"GET", "POST", "PUT", "DELETE"})
            ctx.server.on(method, path, RestReply{.drop = true});
    }
    const int reads = ctx.server.count("GET", "/transactions/");
    screen->_refreshFromPull();
    ASSERT_TRUE(test::spinUntil(
        [&] { return ctx.server.count("GET", "/transactions/") > reads && !stores->transactions().isLoading(); }));
    auto *banner = screen->findChild<OfflineBanner *>();
    ASSERT_TRUE(test::spinUntil([&] { return banner->isVisible(); }));

    const auto add = [&] {
        TransactionFields lunch;
        lunch.amount = 12.5;
        lunch.direction = "expense";
        lunch.type = "daily";
        lunch.date = QDate(2024, 3, 19).startOfDay();
        return test::await(stores->transactions().createTransaction(lunch));
    };
    const auto edit = [&] {
        TransactionChanges changes;
        changes.amount = 25;
        return test::await(stores->transactions().updateTransaction(QStringLiteral("t1"), changes));
    };
    const auto remove = [&] { return test::await(stores->transactions().deleteTransaction(QStringLiteral("t2"))); };
    EXPECT_TRUE(test::staysOfflineAfterEach(
        {{"add", add}, {"edit", edit}, {"delete", remove}}, [&] { return stores->transactions().isOffline(); },
        banner));
}

// Scrolled to its end, the list shows its last row whole, clear of the add
// button that floats over its lower edge.
TEST_F(TransactionScreenTest, TheLastRowCanBeScrolledClearOfTheAddButton)
{
    QJsonArray rows;
    for (int i = 0; i < 20; ++i)
        rows.append(test::transactionRecord(QStringLiteral("r%1").arg(i), "expense", 10 + i,
                                            QDate(2024, 3, 1 + i % 19).toString(Qt::ISODate)));
    serve(rows);
    open();
    ASSERT_EQ(screen->shownIds().size(), 20);
    EXPECT_TRUE(test::lastRowEndsClearOf(screen->listView(),
                                         screen->findChild<FloatingActionButton *>("addTransactionButton")));
}
