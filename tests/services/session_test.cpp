/*
 * Checks which session counts as current and when the services read it. Of the sessions alive, the
 * one created last is current, and the shared test session shows through again once the others are
 * gone. The later tests go through the services with a scripted server: one looks at the headers
 * sent before and after signing out, the other changes the user while four reads wait for their
 * replies.
 */
#include "services/session.h"

#include "providers/auth_provider.h"
#include "services/app_services.h"
#include "services/local_database.h"
#include "services/person_service.h"
#include "services/task_service.h"
#include "services/transaction_service.h"

#include "support/async_test.h"
#include "support/held_reply.h"
#include "support/qt_printers.h"
#include "support/record_ids.h"
#include "support/test_context.h"
#include "support/test_session.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

#include <memory>

TEST(SessionTest, TheNewestLiveSessionIsCurrent)
{
    // The test session is shared by the whole process, so what an earlier test left in it is
    // removed first.
    test::session().clear();
    EXPECT_EQ(&Session::current(), &test::session());
    // Held by pointer so that it can be destroyed before the newer session, out of the usual
    // reverse order.
    auto first = std::make_unique<Session>(QStringLiteral("a"), QStringLiteral("u1"));
    {
        Session second(QStringLiteral("b"));
        EXPECT_EQ(Session::current().token(), QStringLiteral("b"));
        // The newer session has no user and does not take over u1 from the one below it.
        EXPECT_FALSE(Session::current().userId());
        // One that goes out of turn leaves the newest current.
        first.reset();
        EXPECT_EQ(Session::current().token(), QStringLiteral("b"));
    }
    EXPECT_EQ(&Session::current(), &test::session());
    EXPECT_FALSE(Session::current().hasToken());
    // An empty token is present but does not count as one: token() has a value while hasToken() is
    // false.
    Session blank(QString(""));
    EXPECT_TRUE(Session::current().token());
    EXPECT_FALSE(Session::current().hasToken());
}

TEST(SessionTest, SigningOutLeavesNoTokenForTheNextRequest)
{
    TestContext ctx;
    PersonService &persons = ctx.services().persons();
    ctx.server.onJson("GET", "/persons/", 200, QJsonArray{});

    auto auth = ctx.signedIn(QStringLiteral("u7"), QStringLiteral("tok-7"));
    EXPECT_EQ(Session::current().token(), QStringLiteral("tok-7"));
    EXPECT_EQ(Session::current().userId(), QStringLiteral("u7"));
    test::await(persons.fetchPersons(1, 50));
    ASSERT_EQ(ctx.server.requests().size(), 1);
    EXPECT_EQ(ctx.server.requests().first().header("Authorization"), QByteArray("Bearer tok-7"));

    test::await(auth->logout());
    EXPECT_FALSE(Session::current().token());
    EXPECT_FALSE(Session::current().userId());
    // Drops the signed-in request from the log, so the loop below sees only what was sent after
    // the sign-out.
    ctx.server.clearRequests();
    test::await(persons.fetchPersons(1, 50));
    // Signed out the list comes from the cache: nothing goes out with the old token.
    for (const RestRequest &r : ctx.server.requests())
        EXPECT_TRUE(r.header("Authorization").isEmpty());
}

// The user is read when a read begins: one that fails after another user signed
// in answers with the cached rows of the user it began for, never the next one's.
TEST(SessionTest, AReadThatFailsAfterTheUserChangedFallsBackToTheUserItBeganFor)
{
    TestContext ctx;
    LocalDatabase &db = ctx.database();
    // Both users get rows, so falling back to the wrong user shows up as p-u2 rather than as an
    // empty list.
    for (const QString &user : {QStringLiteral("u1"), QStringLiteral("u2")}) {
        const QJsonObject owned{{"user_id", user}, {"is_active", 1}};
        QJsonObject person = owned, task = owned, money = owned, account = owned;
        person.insert("id", "p-" + user);
        person.insert("name", user);
        task.insert("id", "t-" + user);
        task.insert("title", user);
        money.insert("id", "x-" + user);
        money.insert("direction", "expense");
        money.insert("type", "daily");
        money.insert("amount", 1);
        account.insert("id", "a-" + user);
        account.insert("name", user);
        db.cachePersons({person});
        db.cacheTasks({task});
        db.cacheTransactions({money});
        db.cacheAccounts({account});
    }
    // Keeps the replies back until release, which leaves the four reads hanging while the user
    // changes.
    HeldReply held;
    for (const char *path : {"/persons/", "/tasks/", "/transactions/", "/accounts/"})
        ctx.server.on("GET", QString::fromLatin1(path), held.reply());
    AppServices &services = ctx.services();
    test::session().setToken(QStringLiteral("tok"));
    test::session().setUserId(QStringLiteral("u1"));

    QCoro::Task<PersonPage> persons = services.persons().fetchPersons(1, 50);
    QCoro::Task<TaskList> tasks = services.tasks().fetchTasks();
    QCoro::Task<TransactionList> transactions = services.transactions().fetchTransactions();
    QCoro::Task<AccountList> accounts = services.transactions().fetchAccounts();
    // All four requests must have reached the server as u1 before the user is switched.
    ASSERT_TRUE(test::spinUntil([&] { return held.waiting() == 4; }));
    test::session().setUserId(QStringLiteral("u2"));
    // Fails the reads with a 503, which sends them to the cached rows. By now u2 is current, so a
    // read that looked up the user only at this point would return u2's rows.
    held.release(503, QJsonObject{{"detail", "down"}});

    EXPECT_EQ(test::idsOf(test::await(std::move(persons)).people), QStringList{"p-u1"});
    EXPECT_EQ(test::idsOf(test::await(std::move(tasks)).tasks), QStringList{"t-u1"});
    EXPECT_EQ(test::idsOf(test::await(std::move(transactions)).transactions), QStringList{"x-u1"});
    EXPECT_EQ(test::idsOf(test::await(std::move(accounts)).accounts), QStringList{"a-u1"});
}
