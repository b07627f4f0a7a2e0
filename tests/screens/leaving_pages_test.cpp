#include "models/date_range.h"
#include "models/period_presets.h"
#include "models/person.h"
#include "platform/platform.h"
#include "providers/app_stores.h"
#include "providers/person_provider.h"
#include "providers/task_provider.h"
#include "providers/transaction_provider.h"
#include "screens/me/profile_screen.h"
#include "screens/money/account_overview_page.h"
#include "screens/money/account_statement_screen.h"
#include "screens/money/transaction_screen.h"
#include "screens/money/transaction_stats_page.h"
#include "screens/people/my_network_mind_map_screen.h"
#include "screens/people/person_detail_screen.h"
#include "screens/people/person_graph_screen.h"
#include "screens/people/person_list_screen.h"
#include "screens/people/person_path_screen.h"
#include "screens/people/person_profile_screen.h"
#include "screens/tasks/task_screen.h"
#include "screens/today/ai_summary_screen.h"
#include "screens/today/today_screen.h"
#include "utils/detached_task.h"

#include "support/async_test.h"
#include "support/held_reply.h"
#include "support/qt_printers.h"
#include "support/screen_fixture.h"
#include "support/server_records.h"
#include "support/settle.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QPushButton>

#include <functional>
#include <utility>
#include <vector>

// A page's reads end with the page: leaving it closes every connection it
// held open, whatever the server still owes, and the stores show what they
// showed before it. A list load that another live page waits on runs on.
namespace {

QJsonObject person(const QString &id, const QString &name)
{
    return QJsonObject{{"id", id}, {"name", name}, {"user_id", "u1"}, {"is_active", true}};
}

QStringList titlesOf(const QList<Task> &tasks)
{
    QStringList titles;
    for (const Task &task : tasks)
        titles << task.title();
    return titles;
}

QStringList namesOf(const QList<Person> &people)
{
    QStringList names;
    for (const Person &p : people)
        names << p.name();
    return names;
}

class LeavingPagesTest : public ScreenFixture {
protected:
    LeavingPagesTest()
    {
        signIn();
        showNavigator(480, 900);
        // What the stores show before any page below is opened, read once.
        ctx.server.enqueueJson("GET", "/tasks/", 200, QJsonArray{test::taskRecord("t1", "写周报")});
        ctx.server.enqueueJson("GET", "/transactions/", 200,
                               QJsonArray{test::transactionRecord("x1", "expense", 12.5, "2024-03-04")});
        ctx.server.enqueueJson("GET", "/persons/", 200, QJsonObject{{"items", QJsonArray{person("p1", "王芳")}}});
        test::await(stores->tasks().loadTasks());
        test::await(stores->transactions().loadTransactions());
        test::await(stores->persons().loadPersons(true));
    }

    // From now on the server takes every request and answers none.
    void holdEverything()
    {
        ctx.server.on("GET", "/*", held.reply());
        ctx.server.on("POST", "/*", held.reply());
    }

    // The stores show what they showed before, neither loading nor offline.
    void expectStoresAsBefore()
    {
        EXPECT_EQ(titlesOf(stores->tasks().tasks()), QStringList{"写周报"});
        EXPECT_EQ(stores->transactions().transactions().size(), 1);
        EXPECT_EQ(namesOf(stores->persons().persons()), QStringList{"王芳"});
        EXPECT_FALSE(stores->tasks().isLoading());
        EXPECT_FALSE(stores->transactions().isLoading());
        EXPECT_FALSE(stores->persons().isLoading());
        EXPECT_FALSE(stores->tasks().isOffline());
        EXPECT_FALSE(stores->transactions().isOffline());
        EXPECT_FALSE(stores->persons().isOffline());
    }

    HeldReply held;
};

struct LeftPage {
    const char *name;
    std::function<QWidget *(AppStores &)> make;
    // What the user does to start the page's read, when opening it does not.
    std::function<void(QWidget *)> act = {};
};

}  // namespace

TEST_F(LeavingPagesTest, LeavingAPageEndsEveryReadItStarted)
{
    const QJsonObject wang = person("p1", "王芳");
    const LeftPage pages[] = {
        {"the task list", [](AppStores &s) { return new TaskScreen(s); }},
        {"Today", [](AppStores &s) { return new TodayScreen(s); }},
        {"the people list", [](AppStores &s) { return new PersonListScreen(s); }},
        {"a person's detail", [&](AppStores &s) { return new PersonDetailScreen(s, Person(wang)); }},
        {"a person's profile", [&](AppStores &s) { return new PersonProfileScreen(s, Person(wang)); }},
        {"a person's graph", [](AppStores &s) { return new PersonGraphScreen(s, "p1", "王芳"); }},
        {"a person's path", [](AppStores &s) { return new PersonPathScreen(s, "p1", "王芳"); }},
        {"the network map", [](AppStores &s) { return new MyNetworkMindMapScreen(s); }},
        {"the money tab", [](AppStores &s) { return new TransactionScreen(s); }},
        {"the statistics",
         [](AppStores &s) { return new TransactionStatsPage(s, period::thisMonth(Platform::clock().now())); }},
        {"the accounts", [](AppStores &s) { return new AccountOverviewPage(s); }},
        {"a statement", [](AppStores &s) { return new AccountStatementScreen(s, "a1", "现金", std::nullopt); }},
        {"the Me page", [](AppStores &s) { return new ProfileScreen(s); }},
        {"the AI review", [](AppStores &s) { return new AISummaryScreen(s); },
         [](QWidget *page) { page->findChild<QPushButton *>(QStringLiteral("aiGenerate"))->click(); }},
    };
    holdEverything();
    for (const LeftPage &c : pages) {
        SCOPED_TRACE(c.name);
        const qsizetype asked = ctx.server.requests().size();
        QWidget *page = c.make(*stores);
        nav->push(page);
        if (c.act)
            c.act(page);
        ASSERT_TRUE(test::spinUntil([&] { return held.waiting() > 0; })) << "the page asked nothing";
        EXPECT_GT(ctx.server.requests().size(), asked);

        nav->pop();
        // The server sees each connection closed: nothing more can come of it.
        ASSERT_TRUE(test::spinUntil([&] { return held.waiting() == 0; }))
            << held.waiting() << " reads outlived the page";
        ASSERT_TRUE(test::settle());
        expectStoresAsBefore();
    }
}

TEST_F(LeavingPagesTest, AListLoadThatAPageStillShownWaitsOnRunsOn)
{
    // A page below asked for the list; a page opened over it asks for the same
    // list and leaves before the answer. The load belongs to both, so the one
    // below still gets its answer.
    struct Case {
        const char *name;
        QString path;
        std::function<QWidget *(AppStores &)> below;
        std::function<QWidget *(AppStores &)> over;
        QJsonValue answer;
        std::function<bool(AppStores &)> shown;
    } cases[] = {
        {"tasks", "/tasks/", [](AppStores &s) { return new TaskScreen(s); },
         [](AppStores &s) { return new TodayScreen(s); }, QJsonArray{test::taskRecord("t2", "交房租")},
         [](AppStores &s) { return titlesOf(s.tasks().tasks()) == QStringList{"交房租"}; }},
        {"people", "/persons/", [](AppStores &s) { return new PersonListScreen(s); },
         [](AppStores &s) { return new TaskScreen(s); }, QJsonObject{{"items", QJsonArray{person("p2", "李雷")}}},
         [](AppStores &s) { return namesOf(s.persons().persons()) == QStringList{"李雷"}; }},
    };
    std::vector<HeldReply> lists(std::size(cases));
    for (std::size_t i = 0; i < lists.size(); ++i)
        ctx.server.on("GET", cases[i].path, lists[i].reply());
    holdEverything();
    for (std::size_t i = 0; i < lists.size(); ++i) {
        const Case &c = cases[i];
        HeldReply &list = lists[i];
        SCOPED_TRACE(c.name);
        nav->push(c.below(*stores));
        ASSERT_TRUE(test::spinUntil([&] { return list.waiting() == 1; }));
        nav->push(c.over(*stores));
        ASSERT_TRUE(test::spinUntil([&] { return list.waiting() == 2; })) << "the page over it asked for the list";

        nav->pop();
        // Its other reads end; the list's go on for the page below.
        ASSERT_TRUE(test::spinUntil([&] { return held.waiting() == 0; }));
        EXPECT_EQ(list.waiting(), 2);
        list.release(200, c.answer);
        EXPECT_TRUE(test::spinUntil([&] { return c.shown(*stores); })) << "the load was cancelled";
        EXPECT_TRUE(test::settle());
        nav->pop();
    }
}

TEST_F(LeavingPagesTest, AReadAStoreStartsFromAPagesLoadOnTheWayIsNoPagesRead)
{
    // Another part of the app answers the task list's changed() by reloading
    // the money list. That reload starts while the task page's load is on its
    // way, yet it is not that page's: it runs on when the page goes.
    HeldReply money;
    ctx.server.on("GET", "/transactions/", money.reply());
    holdEverything();
    bool reloaded = false;
    const QMetaObject::Connection reload = QObject::connect(&stores->tasks(), &TaskProvider::changed, [&] {
        if (!std::exchange(reloaded, true))
            startDetached([this] { return stores->transactions().loadTransactions(); }, QStringLiteral("reload"));
    });
    nav->push(new TaskScreen(*stores));
    ASSERT_TRUE(test::spinUntil([&] { return held.waiting() == 1 && money.waiting() == 1; }));

    nav->pop();
    ASSERT_TRUE(test::spinUntil([&] { return held.waiting() == 0; }));
    EXPECT_EQ(money.waiting(), 1);
    money.release(200, QJsonArray{test::transactionRecord("x2", "income", 30, "2024-03-05")});
    EXPECT_TRUE(test::spinUntil([&] {
        return stores->transactions().transactions().size() == 1
            && stores->transactions().transactions().first().id() == QStringLiteral("x2");
    })) << "the reload ended with the page";
    QObject::disconnect(reload);
}
