// Screenshots of the task list and the money list with a few varied rows.
// Skipped unless QUILLMOSS_SHOTS_DIR names a folder to write them to.
#include "providers/app_stores.h"
#include "providers/person_provider.h"
#include "providers/task_provider.h"
#include "providers/transaction_provider.h"
#include "screens/money/transaction_screen.h"
#include "screens/tasks/task_screen.h"

#include "support/async_test.h"
#include "support/server_records.h"
#include "support/settle_for_shot.h"
#include "support/shots_fixture.h"

#include <gtest/gtest.h>

#include <QJsonArray>

namespace {

const QDateTime kNow(QDate(2026, 3, 10), QTime(10, 0));

QString day(int offset)
{
    return kNow.date().addDays(offset).toString(Qt::ISODate);
}

class ListShots : public ShotsFixture {
protected:
    void SetUp() override
    {
        ShotsFixture::SetUp();
        if (IsSkipped())
            return;
        setClock(kNow);
        ctx.server.onJson("GET", "/persons/", 200,
                          QJsonObject{{"items",
                                       QJsonArray{QJsonObject{{"id", "p1"}, {"user_id", "u1"}, {"name", "张三"}},
                                                  QJsonObject{{"id", "p2"}, {"user_id", "u1"}, {"name", "李四"}}}}});
        ctx.server.onJson(
            "GET", "/tasks/", 200,
            QJsonArray{
                test::taskRecord("a", "提交季度报告",
                                 {{"priority", "high"}, {"end_date", day(-3)}, {"is_all_day", true}}),
                test::taskRecord("b", "给张三打电话确认周末聚餐的时间和地点，顺便问问他最近的工作情况和新家装修的进度",
                                 {{"priority", "medium"},
                                  {"end_date", day(0)},
                                  {"is_all_day", true},
                                  {"person_ids", QJsonArray{"p1", "p2"}}}),
                test::taskRecord("c", "浇花",
                                 {{"priority", "low"},
                                  {"is_recurring", true},
                                  {"end_date", day(2)},
                                  {"is_all_day", false},
                                  {"end_time", "18:30"}}),
                test::taskRecord("d", "Read a book", {{"priority", "medium"}}),
                test::taskRecord(
                    "e", "已完成的任务",
                    {{"priority", "high"}, {"status", "completed"}, {"end_date", day(-1)}, {"is_all_day", true}}),
                test::taskRecord("f", "取消的事",
                                 {{"priority", "low"},
                                  {"status", "cancelled"},
                                  {"end_date", day(-5)},
                                  {"is_all_day", true},
                                  {"person_id", "gone"}})});
        ctx.server.onJson("GET", "/transaction-categories/", 200,
                          QJsonArray{QJsonObject{{"id", "food"}, {"name", "餐饮"}, {"direction", "expense"}}});
        ctx.server.onJson("GET", "/accounts/", 200,
                          QJsonArray{QJsonObject{{"id", "a1"}, {"name", "现金"}, {"account_type", "cash"}},
                                     QJsonObject{{"id", "a2"}, {"name", "银行"}, {"account_type", "bank"}}});
        ctx.server.onJson(
            "GET", "/transactions/", 200,
            QJsonArray{test::transactionRecord(
                           "t1", "expense", 300, "2026-03-05",
                           {{"category_id", "food"}, {"description", "聚餐"}, {"person_ids", QJsonArray{"p1", "p2"}}}),
                       test::transactionRecord("t2", "income", 12000, "2026-03-04", {{"description", "三月工资"}}),
                       test::transactionRecord("t3", "transfer", 500, "2026-03-03",
                                               {{"account_id", "a2"}, {"target_account_id", "a1"}}),
                       test::transactionRecord("t4", "expense", 25.5, "2026-03-02", {{"category_id", "food"}})});
        makeStores(ctx.signedIn(QStringLiteral("u1"), QStringLiteral("tok")));
    }
};

}  // namespace

TEST_F(ListShots, NoValgrindTasks)
{
    for (int width : {480, 1280}) {
        auto *screen = new TaskScreen(*stores);
        showInNavigator(screen, width);
        ASSERT_TRUE(test::spinUntil([&] {
            return screen->shownTasks().size() == 6 && !stores->persons().persons().isEmpty()
                && !stores->tasks().isLoading();
        }));
        ASSERT_TRUE(test::settleForShot());
        saveNavigator(QStringLiteral("tasks"), width);
        nav.reset();
    }
}

TEST_F(ListShots, NoValgrindTransactions)
{
    for (int width : {480, 1280}) {
        auto *screen = new TransactionScreen(*stores);
        showInNavigator(screen, width);
        ASSERT_TRUE(test::spinUntil([&] { return screen->shownIds().size() == 4 && !screen->isLoading(); }));
        test::await(stores->persons().loadPersons());
        ASSERT_TRUE(test::settleForShot());
        saveNavigator(QStringLiteral("transactions"), width);
        nav.reset();
    }
}
