/*
 * Drives the transaction, task and person list reads against a scripted server and a cache that
 * holds unpushed rows, and compares the ids that come out, in order. Each test first caches rows
 * as the server's, then adds or flags local ones, and then reads, so that the merge has both sides
 * to work on. New rows must take their sorted place within the filter and page asked for, edited
 * ones show their local values, and deleted ones stay out.
 */
#include "services/pending_rows.h"

#include "services/app_services.h"
#include "services/local_database.h"
#include "services/person_service.h"
#include "services/task_service.h"
#include "services/transaction_service.h"

#include "support/async_test.h"
#include "support/qt_printers.h"
#include "support/record_ids.h"
#include "support/server_records.h"
#include "support/test_context.h"
#include "support/test_session.h"

#include <gtest/gtest.h>

#include <QJsonArray>

// A list read shows what the user saved on this device and has not pushed
// (made, edited or deleted while the server could not take it) over the
// server's rows, in the list it belongs to, until the push has it.

namespace {

// Turns a record into one made on this device: locally_updated 1 marks it as waiting for a push,
// and is_active 1 sets it apart from a deleted one. It works on its own copy, so the caller's
// record stays as it was.
QJsonObject made(QJsonObject record)
{
    record.insert("is_active", 1);
    record.insert("locally_updated", 1);
    return record;
}

// Replaces the owner the record names, if any. Used to plant a flagged row of u2, which the lists
// of u1 must leave out.
QJsonObject ofUser(QJsonObject record, const QString &userId)
{
    record.insert("user_id", userId);
    return record;
}

class PendingRowsTest : public testing::Test {
protected:
    PendingRowsTest()
    {
        test::session().setToken(QStringLiteral("tok"));
        test::session().setUserId(QStringLiteral("u1"));
    }
    // The session is reached through test::session() and is no member of the fixture, so the token
    // and user would carry over to a later test if they were not cleared here.
    ~PendingRowsTest() override { test::session().clear(); }

    // What was saved here: one made here, one edited here, one deleted here,
    // and another user's, over rows the cache had from the server.
    void saveTransactionsHere()
    {
        // These two go in without made(), so they stand as the server's rows until the two calls
        // at the end flag them as edited and deleted.
        db.cacheTransactions({test::transactionRecord("t2", "expense", 20, "2024-03-04"),
                              test::transactionRecord("t3", "expense", 30, "2024-03-03")});
        // n1 has the same date as t2, and the expected lists put n1 first. n2 carries p9 for the
        // query by person, and x1 must not appear in any list.
        db.cacheTransactions(
            {made(test::transactionRecord("n1", "expense", 8, "2024-03-04", {{"created_at", "2024-03-06T10:00:00"}})),
             made(test::transactionRecord("n2", "income", 9, "2024-03-01", {{"person_ids", QJsonArray{"p9"}}})),
             made(ofUser(test::transactionRecord("x1", "expense", 7, "2024-03-04"), "u2"))});
        db.updateRecordLocally("transactions", "t2", {{"amount", 99}});
        db.markRecordSyncNeeded("transactions", "t3", QStringLiteral("delete"));
    }

    TestContext ctx;
    LocalDatabase &db = ctx.database();
};

}  // namespace

TEST_F(PendingRowsTest, TransactionsSavedHereShowOverTheServersInTheListTheyBelongTo)
{
    saveTransactionsHere();
    const QJsonArray served{test::transactionRecord("t1", "expense", 10, "2024-03-05"),
                            test::transactionRecord("t2", "expense", 20, "2024-03-04"),
                            test::transactionRecord("t3", "expense", 30, "2024-03-03")};
    // An empty date or person leaves that filter unset.
    const auto query =
        [](std::optional<QDate> from, std::optional<QDate> to, std::optional<QString> person, int limit) {
        TransactionQuery q;
        q.startDate = from;
        q.endDate = to;
        q.personId = person;
        q.limit = limit;
        return q;
    };
    // The server answers with the given rows whatever the query says, so the filters tested here
    // are those applied to the local rows. In "a period", n2 of 2024-03-01 falls before the start
    // of 2024-03-02 and drops out.
    const struct {
        const char *name;
        TransactionQuery query;
        QJsonArray served;
        QStringList shown;
    } cases[] = {
        // Newest date first, as the server lists them; t3 deleted here, t2 as edited here.
        {"every one", query({}, {}, {}, 100), served, {"t1", "n1", "t2", "n2"}},
        {"a period", query(QDate(2024, 3, 2), QDate(2024, 3, 31), {}, 100), served, {"t1", "n1", "t2"}},
        {"a person's", query({}, {}, QStringLiteral("p9"), 100), {}, {"n2"}},
        // A full page: what sorts after its last row comes with a later page.
        {"a full page", query({}, {}, {}, 3), served, {"t1", "n1", "t2"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ctx.server.onJson("GET", "/transactions/", 200, c.served);

        const TransactionList list = test::await(ctx.services().transactions().fetchTransactions(c.query));

        // The merge is over a live reply, not a fallback to the cache, which would hold the local
        // rows anyway.
        EXPECT_FALSE(list.fromCache);
        EXPECT_EQ(test::idsOf(list.transactions), c.shown);
        for (const Transaction &t : list.transactions) {
            if (t.id() == "t2") {
                EXPECT_EQ(t.amount(), 99);
            }
        }
    }

    // Pushed: the server's rows stand for themselves again.
    for (const char *id : {"t2", "t3", "n1", "n2"})
        db.clearRecordUpdated("transactions", id);
    // The same reply as in the first case now gives other ids: n1 and n2, which the server does
    // not list, drop out, t3 returns, and t2 shows 20 again.
    ctx.server.onJson("GET", "/transactions/", 200, served);
    const TransactionList pushed = test::await(ctx.services().transactions().fetchTransactions({}));
    EXPECT_EQ(test::idsOf(pushed.transactions), (QStringList{"t1", "t2", "t3"}));
    EXPECT_EQ(pushed.transactions[1].amount(), 20);
}

TEST_F(PendingRowsTest, TasksSavedHereShowOverTheServersAndFollowTheFilters)
{
    db.cacheTasks({test::taskRecord("b", "乙"), test::taskRecord("c", "丙")});
    db.cacheTasks({made(test::taskRecord("n", "本地新建",
                                         {{"person_ids", QJsonArray{"p1"}}, {"created_at", "2026-03-10T10:00:00"}})),
                   made(ofUser(test::taskRecord("x", "别人的"), "u2"))});
    // The server goes on listing b by the status it was built with, so the edit has to move b out
    // of the pending list and into the completed one.
    db.updateRecordLocally("tasks", "b", {{"title", "本地修改"}, {"status", "completed"}});
    db.markRecordSyncNeeded("tasks", "c", QStringLiteral("delete"));
    // The server filters by status and person as it lists.
    const QList<QJsonObject> served{test::taskRecord("a", "甲"), test::taskRecord("b", "乙"),
                                    test::taskRecord("c", "丙")};
    ctx.server.onHandler("GET", "/tasks/", [&](const RestRequest &request) {
        const QString status = request.queryValue("status");
        const QString person = request.queryValue("person_id");
        QJsonArray list;
        for (const QJsonObject &t : served) {
            // With a person filter the server lists nothing, so what getTasksOf gives below can
            // only come from the local rows.
            if ((status.isEmpty() || t.value("status").toString() == status) && person.isEmpty())
                list.append(t);
        }
        return RestReply::json(200, toJsonBytes(list));
    });
    TaskService &tasks = ctx.services().tasks();
    const struct {
        const char *name;
        std::optional<QString> status;
        QStringList shown;
    } cases[] = {
        {"every task", std::nullopt, {"n", "a", "b"}},
        {"pending", QStringLiteral("pending"), {"n", "a"}},
        {"completed", QStringLiteral("completed"), {"b"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const TaskList list = test::await(tasks.fetchTasks(c.status));
        EXPECT_EQ(list.source, TaskListSource::Server);
        EXPECT_EQ(test::idsOf(list.tasks), c.shown);
        for (const Task &t : list.tasks) {
            if (t.id() == "b") {
                EXPECT_EQ(t.title(), "本地修改");
            }
        }
    }
    // A person's tasks: the one made here for them.
    EXPECT_EQ(test::idsOf(test::await(tasks.getTasksOf(QStringLiteral("p1")))), QStringList{"n"});
    EXPECT_TRUE(test::await(tasks.getTasksOf(QStringLiteral("p2"))).isEmpty());
}

TEST_F(PendingRowsTest, PeopleSavedHereShowOnThePageTheyBelongTo)
{
    // The list runs from the newest created_at to the oldest, so the date given here fixes each
    // person's place: n, p1, p2, p3, p5.
    const auto person = [](const QString &id, const QString &created) {
        return QJsonObject{{"id", id}, {"user_id", "u1"}, {"name", "人" + id}, {"created_at", created}};
    };
    const QJsonObject p1 = person("p1", "2024-03-05T00:00:00"), p2 = person("p2", "2024-03-04T00:00:00"),
                      p3 = person("p3", "2024-03-03T00:00:00"), p5 = person("p5", "2024-03-01T00:00:00");
    db.cachePersons({p2, p5});
    db.cachePersons({made(person("n", "2024-03-06T09:00:00"))});
    db.updateRecordLocally("persons", "p5", {{"company", "本地修改"}});
    db.markRecordSyncNeeded("persons", "p2", QStringLiteral("delete"));
    // The total is 4 on each page, yet page two of size 2 still expects more pages and the empty
    // page three does not, so the total alone does not decide morePages.
    const auto pageOf = [](const QJsonArray &items) { return QJsonObject{{"items", items}, {"total", 4}}; };
    PersonService &people = ctx.services().persons();

    // Page one is full: p2 deleted here, the new one first, the edited p5 waits for its page.
    ctx.server.onJson("GET", "/persons/", 200, pageOf({p1, p2}));
    const PersonPage first = test::await(people.fetchPersons(1, 2));
    EXPECT_EQ(test::idsOf(first.people), (QStringList{"n", "p1"}));
    EXPECT_TRUE(first.morePages);

    ctx.server.onJson("GET", "/persons/", 200, pageOf({p3, p5}));
    const PersonPage second = test::await(people.fetchPersons(2, 2));
    // n was shown on page one and must not come again here, while p5, now served, takes its edited
    // company.
    EXPECT_EQ(test::idsOf(second.people), (QStringList{"p3", "p5"}));
    EXPECT_EQ(second.people[1].value("company"), QJsonValue("本地修改"));
    EXPECT_TRUE(second.morePages);

    ctx.server.onJson("GET", "/persons/", 200, pageOf({}));
    EXPECT_FALSE(test::await(people.fetchPersons(3, 2)).morePages);

    // After a restart, over the same cache file, the same.
    LocalDatabase again(db.path());
    // The second database object shares only the file with the first, so the merge has to rest on
    // flags that were stored and not on anything held in memory.
    PersonService restarted(again);
    ctx.server.onJson("GET", "/persons/", 200, pageOf({p1, p2}));
    EXPECT_EQ(test::idsOf(test::await(restarted.fetchPersons(1, 2)).people), (QStringList{"n", "p1"}));
}
