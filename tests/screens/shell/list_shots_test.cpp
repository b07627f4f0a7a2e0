// Screenshots of the task list and the money list with a few varied rows.
// Skipped unless QUILLMOSS_SHOTS_DIR names a folder to write them to.
#include "providers/app_stores.h"
#include "providers/person_provider.h"
#include "providers/task_provider.h"
#include "providers/transaction_provider.h"
#include "screens/money/transaction_screen.h"
#include "screens/people/person_list_screen.h"
#include "screens/tasks/task_screen.h"
#include "widgets/swipe_list_view.h"

#include "support/async_test.h"
#include "support/server_records.h"
#include "support/settle_for_shot.h"
#include "support/shots_fixture.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QScrollBar>

#include <functional>

namespace {

// A fixed now, so the dates in the pictures do not depend on the day they are taken.
const QDateTime kNow(QDate(2026, 3, 10), QTime(10, 0));

// The ISO date `offset` days from kNow: day(-3) is "2026-03-07" and day(2) is "2026-03-12".
QString day(int offset)
{
    return kNow.date().addDays(offset).toString(Qt::ISODate);
}

// Prepares the server's answers and signed-in stores. The tests then build a screen, wait for its
// rows, save the picture and drop the navigator before the next one.
class ListShots : public ShotsFixture {
protected:
    void SetUp() override
    {
        ShotsFixture::SetUp();
        // A skip in the base SetUp only returns from that function, so it has to be checked here
        // before going on.
        if (IsSkipped())
            return;
        setClock(kNow);
        // p1 and p2 are the people that task b and transaction t1 refer to.
        ctx.server.onJson("GET", "/persons/", 200,
                          QJsonObject{{"items",
                                       QJsonArray{QJsonObject{{"id", "p1"}, {"user_id", "u1"}, {"name", "张三"}},
                                                  QJsonObject{{"id", "p2"}, {"user_id", "u1"}, {"name", "李四"}}}}});
        // One row for each look, seen from kNow: a is three days overdue, b is due today with a
        // long title and two people, c recurs and has a time, d has no date, e is completed, and f
        // is cancelled and names a person, "gone", who is not in the people list.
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
        // Both accounts are needed by the transfer t3, which goes from a2 to a1.
        ctx.server.onJson("GET", "/accounts/", 200,
                          QJsonArray{QJsonObject{{"id", "a1"}, {"name", "现金"}, {"account_type", "cash"}},
                                     QJsonObject{{"id", "a2"}, {"name", "银行"}, {"account_type", "bank"}}});
        // The rows differ in what they lack: t1 has category, description and people, t2 has no
        // category, t3 is a transfer between accounts, and t4 has a category but no description
        // and an amount with decimals.
        ctx.server.onJson(
            "GET", "/transactions/", 200,
            QJsonArray{test::transactionRecord(
                           "t1", "expense", 300, "2026-03-05",
                           {{"category_id", "food"}, {"description", "聚餐"}, {"person_ids", QJsonArray{"p1", "p2"}}}),
                       test::transactionRecord("t2", "income", 12000, "2026-03-04", {{"description", "三月工资"}}),
                       test::transactionRecord("t3", "transfer", 500, "2026-03-03",
                                               {{"account_id", "a2"}, {"target_account_id", "a1"}}),
                       test::transactionRecord("t4", "expense", 25.5, "2026-03-02", {{"category_id", "food"}})});
        // Comes last, so that any load the stores start finds its answer already registered.
        makeStores(ctx.signedIn(QStringLiteral("u1"), QStringLiteral("tok")));
    }
};

}  // namespace

TEST_F(ListShots, NoValgrindTasks)
{
    for (int width : {480, 1280}) {
        auto *screen = new TaskScreen(*stores);
        showInNavigator(screen, width);
        // Six means the completed and the cancelled task are shown as well. The people are waited
        // for too, since row b refers to two of them.
        ASSERT_TRUE(test::spinUntil([&] {
            return screen->shownTasks().size() == 6 && !stores->persons().persons().isEmpty()
                && !stores->tasks().isLoading();
        }));
        ASSERT_TRUE(test::settleForShot());
        saveNavigator(QStringLiteral("tasks"), width);
        // Ends this round's screen before the next width builds its own.
        nav.reset();
    }
}

TEST_F(ListShots, NoValgrindTransactions)
{
    for (int width : {480, 1280}) {
        auto *screen = new TransactionScreen(*stores);
        showInNavigator(screen, width);
        ASSERT_TRUE(test::spinUntil([&] { return screen->shownIds().size() == 4 && !screen->isLoading(); }));
        // The wait above does not cover the people, whom t1 refers to, so they are loaded
        // explicitly before the picture is taken.
        test::await(stores->persons().loadPersons());
        ASSERT_TRUE(test::settleForShot());
        saveNavigator(QStringLiteral("transactions"), width);
        nav.reset();
    }
}

// Each list with an add button, scrolled to its end: the last row stands clear of the button.
TEST_F(ListShots, NoValgrindListEndsClearOfTheAddButton)
{
    QJsonArray tasks;
    QJsonArray money;
    QJsonArray people;
    for (int i = 0; i < 14; ++i) {
        // Due dates run from today to day(13), one task a day.
        tasks.append(test::taskRecord(QStringLiteral("k%1").arg(i), QStringLiteral("任务 %1").arg(i),
                                      {{"priority", "medium"}, {"end_date", day(i)}, {"is_all_day", true}}));
        // The minus binds before the %, and the remainder keeps its sign, so the offset runs from
        // 0 to -8 and then starts over: i = 8 gives 2026-03-02, i = 9 gives 2026-03-10 again and i
        // = 13 gives 2026-03-06. Every date stays in March, and some days hold two rows.
        money.append(test::transactionRecord(QStringLiteral("m%1").arg(i), "expense", 10 + i,
                                             kNow.date().addDays(-i % 9).toString(Qt::ISODate),
                                             {{"category_id", "food"}, {"description", QStringLiteral("午饭")}}));
    }
    for (int i = 0; i < 20; ++i)
        people.append(QJsonObject{{"id", QStringLiteral("q%1").arg(i)},
                                  {"user_id", "u1"},
                                  {"name", QStringLiteral("联系人 %1").arg(i)}});
    // These take the place of the answers from SetUp; the waits below count on 14 tasks, 14
    // transactions and 20 people.
    ctx.server.onJson("GET", "/tasks/", 200, tasks);
    ctx.server.onJson("GET", "/transactions/", 200, money);
    ctx.server.onJson("GET", "/persons/", 200, QJsonObject{{"items", people}});

    // Shows a screen, scrolls its list to the end and saves the picture. `list` belongs to the
    // screen, so it must not be used after the navigator is reset. A failed assertion leaves only
    // this lambda, and the screens after it are still tried.
    const auto shootEnd = [&](QWidget *screen, QAbstractScrollArea *list, const QString &name,
                              const std::function<bool()> &loaded) {
        showInNavigator(screen, 480, 700);
        ASSERT_TRUE(test::spinUntil(loaded));
        ASSERT_TRUE(test::settleForShot());
        // The scroll range is only right once the rows are in and laid out, so this comes after
        // the first settling. The second one lets the scrolled view be drawn.
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
        ASSERT_TRUE(test::settleForShot());
        saveNavigator(name, 480);
        nav.reset();
    };
    // Built before the call, because both the list and the loaded condition are taken from it.
    auto *taskScreen = new TaskScreen(*stores);
    shootEnd(taskScreen, taskScreen->listView(), QStringLiteral("listend-tasks"),
             [&] { return taskScreen->shownTasks().size() == 14 && !stores->tasks().isLoading(); });
    auto *moneyScreen = new TransactionScreen(*stores);
    shootEnd(moneyScreen, moneyScreen->listView(), QStringLiteral("listend-money"),
             [&] { return moneyScreen->shownIds().size() == 14 && !moneyScreen->isLoading(); });
    // This condition looks at the people store rather than at the screen, unlike the two before
    // it.
    auto *peopleScreen = new PersonListScreen(*stores);
    shootEnd(peopleScreen, peopleScreen->listArea(), QStringLiteral("listend-people"),
             [&] { return stores->persons().persons().size() == 20 && !stores->persons().isLoading(); });
}

// The summary with figures near the largest a sum holds, at a narrow, a middle and a wide window.
TEST_F(ListShots, NoValgrindSummaryOfLargeFigures)
{
    // The expense exceeds the income by 10000000000000000, so the difference is a negative number
    // of 17 digits.
    ctx.server.onJson("GET", "/transactions/", 200,
                      QJsonArray{test::transactionRecord("big-in", "income", 40000000000000000.0, "2026-03-05"),
                                 test::transactionRecord("big-out", "expense", 50000000000000000.0, "2026-03-04")});
    for (int width : {420, 600, 1280}) {
        auto *screen = new TransactionScreen(*stores);
        showInNavigator(screen, width);
        // Both records count as shown before the picture is taken, so the summary has its two
        // figures to work from.
        ASSERT_TRUE(test::spinUntil([&] { return screen->shownIds().size() == 2 && !screen->isLoading(); }));
        ASSERT_TRUE(test::settleForShot());
        saveNavigator(QStringLiteral("summary-large"), width);
        nav.reset();
    }
}
