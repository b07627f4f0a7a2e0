/*
 * Drives a TransactionProvider against a scripted HTTP server and a local cache database, and
 * checks what a user interface would see of it. A test scripts the replies first, awaits a store
 * call, then compares the list, error text, offline flag and data version with what is expected.
 * The session is shared state: with a token the calls go to the server, and without one loads and
 * transaction writes fall back on the cache. Each change signal of the fixture's store is
 * recorded, so the tests can also check how often and in which state listeners were told.
 * Transaction writes report failure through their bool and the error text, while account and
 * category writes throw to the caller.
 */
#include "providers/transaction_provider.h"

#include "services/api_client.h"
#include "services/app_services.h"
#include "services/local_database.h"
#include "services/transaction_service.h"
#include "utils/json/exceptions.h"

#include "support/async_test.h"
#include "support/qt_printers.h"
#include "support/record_ids.h"
#include "support/test_context.h"
#include "support/test_session.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>

namespace {

// Builds one transaction row in the JSON form used both for server replies and for cached rows.
// Tests rely on the defaults: the update tests expect the date 2024-03-05 to survive a change of
// amount, and a rejected update must leave the amount at 10. The user_id matches the user the
// fixture signs in.
QJsonObject tx(const QString &id, const QString &date = QStringLiteral("2024-03-05"), double amount = 10)
{
    return {{"id", id},        {"user_id", "u1"},  {"date", date}, {"amount", amount}, {"direction", "expense"},
            {"type", "daily"}, {"is_active", true}};
}

TransactionFields coffee()
{
    TransactionFields f;
    // 0.1 has no exact binary form, so the exact comparison in the create test passes only if the
    // amount comes back as the very same double.
    f.amount = 0.1;
    f.direction = "expense";
    f.type = "daily";
    f.description = "咖啡";
    f.date = QDateTime(QDate(2024, 3, 5), QTime(9, 0));
    return f;
}

// What the store looked like at each notification.
struct Snapshot {
    bool loading;
    bool offline;
    std::optional<QString> error;
    // Recorded per notification so that a test can tell when the version rises, not just its final
    // value.
    int dataVersion;
};

class TransactionProviderTest : public testing::Test {
protected:
    TransactionProviderTest()
    {
        // Signed in unless a test signs out.
        test::session().setToken(QStringLiteral("tok"));
        test::session().setUserId(QStringLiteral("u1"));
        // Connected before a test makes its first call, so no notification is missed. The lambda
        // runs directly inside the signal, which is why it captures the state of that moment, such
        // as loading being true at the start of a load, rather than the final state.
        QObject::connect(&store, &TransactionProvider::changed, [this] {
            snapshots.append({store.isLoading(), store.isOffline(), store.error(), store.dataVersion()});
        });
    }
    ~TransactionProviderTest() override
    {
        // The session and the static callback outlive the fixture, so both are reset here to keep
        // one test's sign-in or handler from reaching the next.
        test::session().clear();
        ApiClient::onUnauthorized = nullptr;
    }

    // Loads the given rows into the store from the server.
    void showRows(const QJsonArray &rows) { showRows(rows, store); }
    // Needs a token in the session, because a signed-out load sends no request and would leave the
    // queued reply for a later call. Afterwards the recorded snapshots and requests are dropped,
    // so counts in the test cover only the operation under test. The snapshots belong to the
    // fixture's store even when another provider is passed in.
    void showRows(const QJsonArray &rows, TransactionProvider &into)
    {
        ctx.server.enqueueJson("GET", "/transactions/", 200, rows);
        test::await(into.loadTransactions());
        snapshots.clear();
        ctx.server.clearRequests();
    }

    // Declared first because the database reference and the store are both obtained from it;
    // members are destroyed in reverse order, so the store goes before the context it was built
    // from.
    TestContext ctx;
    LocalDatabase &db = ctx.database();
    TransactionProvider store{ctx.services().transactions()};
    QList<Snapshot> snapshots;
};

}  // namespace

TEST_F(TransactionProviderTest, StartsEmpty)
{
    EXPECT_TRUE(store.transactions().isEmpty());
    EXPECT_TRUE(store.categories().isEmpty());
    EXPECT_TRUE(store.accounts().isEmpty());
    EXPECT_FALSE(store.isLoading());
    EXPECT_FALSE(store.isOffline());
    EXPECT_EQ(store.error(), std::nullopt);
    EXPECT_EQ(store.dataVersion(), 0);
}

TEST_F(TransactionProviderTest, LoadReplacesTheListAndNotifiesAtStartAndEnd)
{
    // The rows are expected in exactly the order the server sends them, t2 before t1.
    ctx.server.onJson("GET", "/transactions/", 200, QJsonArray{tx("t2", "2024-03-06"), tx("t1")});
    test::await(store.loadTransactions(QDate(2024, 3, 1), QDate(2024, 3, 31)));

    EXPECT_EQ(test::idsOf(store.transactions()), QStringList({"t2", "t1"}));
    ASSERT_EQ(snapshots.size(), 2);
    EXPECT_TRUE(snapshots[0].loading);
    EXPECT_FALSE(snapshots[1].loading);
    const RestRequest &r = ctx.server.requests().first();
    EXPECT_EQ(r.header("Authorization"), QByteArray("Bearer tok"));
    // The call passes only the two dates, so the limit of 100 is the default, and a person filter
    // that was not given is left out of the query altogether.
    EXPECT_EQ(r.queryValue("limit"), "100");
    EXPECT_EQ(r.queryValue("start_date"), "2024-03-01");
    EXPECT_EQ(r.queryValue("end_date"), "2024-03-31");
    EXPECT_FALSE(r.hasQueryKey("person_id"));
}

TEST_F(TransactionProviderTest, LoadWithoutTokenShowsTheUsersCache)
{
    db.cacheTransactions({tx("cached")});
    // Only the token is removed; the user id stays set, so the session still says whose cache to
    // show.
    test::session().setToken(std::nullopt);
    test::await(store.loadTransactions());
    EXPECT_EQ(test::idsOf(store.transactions()), QStringList({"cached"}));
    EXPECT_TRUE(store.isOffline());
    EXPECT_TRUE(ctx.server.requests().isEmpty());
}

// Cached rows on show after a failed read are the offline state; a list the
// server answered (or a 401, which shows nothing) is not.
TEST_F(TransactionProviderTest, OfflineFollowsWhereTheListCameFrom)
{
    db.cacheTransactions({tx("cached")});
    // A reply that never arrives, as opposed to the error replies below, where the server does
    // answer.
    RestReply dropped;
    dropped.drop = true;
    const struct {
        const char *what;
        RestReply reply;
        bool offline;
        QStringList ids;
    } cases[] = {
        {"rejected", RestReply::json(500, R"({"detail":"boom"})"), true, {"cached"}},
        {"no reply", dropped, true, {"cached"}},
        {"not json", RestReply::json(200, "<html>"), true, {"cached"}},
        {"unauthorized", RestReply::json(401, R"({"detail":"expired"})"), false, {}},
        {"answered", RestReply::json(200, toJsonBytes(QJsonArray{tx("t1")})), false, {"t1"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the other state, so a flag left over cannot pass.
        if (c.offline) {
            // Puts the store online with an empty list. The server's empty answer does not evict
            // the cached row, which the failing read that follows is expected to bring back.
            showRows({});
        } else {
            // Loading while signed out is the way to reach the offline state without using up a
            // server reply; the token is put back before the load under test.
            test::session().setToken(std::nullopt);
            test::await(store.loadTransactions());
            test::session().setToken(QStringLiteral("tok"));
        }
        // Confirms the opposite starting state. Without this, a case could pass merely because
        // nothing changed.
        ASSERT_EQ(store.isOffline(), !c.offline);

        ctx.server.enqueue("GET", "/transactions/", c.reply);
        test::await(store.loadTransactions());
        EXPECT_EQ(store.isOffline(), c.offline);
        EXPECT_EQ(test::idsOf(store.transactions()), c.ids);
    }
}

TEST_F(TransactionProviderTest, AnOvertakenLoadDropsItsResult)
{
    // The queued replies are handed out in order of arrival: the first request gets the stale row
    // after 300 ms, the second gets the fresh row at once. The older load therefore finishes last
    // and would overwrite the newer list if its result were not dropped.
    RestReply slow = RestReply::json(200, toJsonBytes(QJsonArray{tx("stale")}));
    slow.delayMs = 300;
    ctx.server.enqueue("GET", "/transactions/", slow);
    ctx.server.enqueueJson("GET", "/transactions/", 200, QJsonArray{tx("fresh")});

    bool firstDone = false;
    // A coroutine lambda reads its captures from the closure object, not from its own frame, so
    // the closure has to be a named local that outlives the suspended call.
    auto first = [&]() -> QCoro::Task<void> {
        co_await store.loadTransactions(QDate(2024, 1, 1));
        firstDone = true;
    };
    // The task starts running as soon as it is called, up to its first suspension, so the request
    // goes out without anyone awaiting it.
    auto running = first();
    // The second load must not start until the first request has reached the server, or the two
    // could be given each other's replies.
    test::spinUntil([&] { return ctx.server.requests().size() == 1; });
    test::await(store.loadTransactions(QDate(2024, 2, 1)));
    // The stale reply has to have been processed before the list is checked; looking earlier would
    // prove nothing about dropping it.
    ASSERT_TRUE(test::spinUntil([&] { return firstDone; }));

    EXPECT_EQ(test::idsOf(store.transactions()), QStringList({"fresh"}));
    EXPECT_FALSE(store.isLoading());
}

TEST_F(TransactionProviderTest, CreateWithoutConnectionKeepsTheLocalRecordOnShow)
{
    showRows({tx("t1")});
    ctx.server.on("POST", "/transactions/", RestReply{.drop = true});

    const bool saved = test::await(store.createTransaction(coffee()));

    EXPECT_TRUE(saved);
    ASSERT_EQ(store.transactions().size(), 2);
    // The new record goes in front of t1. Its id cannot come from the server, which never
    // answered, so the test only checks that it is a different one.
    const Transaction &head = store.transactions().first();
    EXPECT_NE(head.id(), "t1");
    EXPECT_EQ(head.value("amount").toDouble(), 0.1);
    EXPECT_EQ(store.dataVersion(), 1);
    // Kept in the cache because the server could not be reached: still offline.
    EXPECT_TRUE(store.isOffline());
    EXPECT_EQ(store.error(), std::nullopt);
    ASSERT_EQ(snapshots.size(), 2);
    EXPECT_TRUE(snapshots[0].loading);
    // The version has not risen yet when loading is announced; it reads 1 only once the create has
    // succeeded.
    EXPECT_EQ(snapshots[0].dataVersion, 0);
    EXPECT_FALSE(snapshots[1].loading);
}

TEST_F(TransactionProviderTest, FailedCreatesReportWithoutRaisingTheVersion)
{
    struct Case {
        const char *name;
        RestReply reply;
        QString error;
    };
    // A success status alone does not make a create succeed: a 201 without a body and a 200 whose
    // object lacks an id both count as not synced. A rejection shows the server's own detail text,
    // and a body that cannot be parsed gets a fixed text.
    const QList<Case> cases{
        {"empty 2xx body", RestReply::empty(201), TransactionProvider::notSyncedText},
        {"map without id", RestReply::json(200, R"({"ok":true})"), TransactionProvider::notSyncedText},
        {"rejected", RestReply::json(422, R"({"detail":"金额必须大于零"})"), "金额必须大于零"},
        {"not JSON", RestReply::json(200, "oops"), "服务器返回数据异常，请稍后重试"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ctx.server.enqueue("POST", "/transactions/", c.reply);
        const bool saved = test::await(store.createTransaction(coffee()));
        EXPECT_FALSE(saved);
        EXPECT_EQ(store.error(), c.error);
        // The server answered: no outage, whatever the answer was.
        EXPECT_FALSE(store.isOffline());
        EXPECT_FALSE(store.isLoading());
        // The same store runs through all the cases, so a version raised or a row added by one of
        // them would also show up in those after it.
        EXPECT_EQ(store.dataVersion(), 0);
        EXPECT_TRUE(store.transactions().isEmpty());
    }
}

TEST_F(TransactionProviderTest, ALoadAfterAFailedCreateKeepsTheError)
{
    ctx.server.enqueue("POST", "/transactions/", RestReply::empty(201));
    test::await(store.createTransaction(coffee()));
    ASSERT_FALSE(store.isOffline());

    // This load succeeds, yet it must not wipe the error left by the create, so the message
    // survives a refresh that follows a failed write.
    showRows({tx("t1")});
    EXPECT_FALSE(store.isOffline());
    EXPECT_EQ(store.error(), TransactionProvider::notSyncedText);
}

TEST_F(TransactionProviderTest, OnlineCreatePutsTheServersRecordFirst)
{
    showRows({tx("t1")});
    // The reply differs from the submitted fields in id and date, so finding srv at the head shows
    // that the server's record is listed and not a locally made one.
    ctx.server.onJson("POST", "/transactions/", 201, tx("srv", "2024-03-07", 0.1));
    EXPECT_TRUE(test::await(store.createTransaction(coffee())));
    EXPECT_EQ(test::idsOf(store.transactions()), QStringList({"srv", "t1"}));
    EXPECT_EQ(store.dataVersion(), 1);
}

TEST_F(TransactionProviderTest, UpdateReplacesTheRecordOnShowAndKeepsFieldsNotSent)
{
    showRows({tx("t1", "2024-03-05", 10), tx("t2")});
    TransactionChanges changes;
    // Only the amount is set; fields left unset are not part of the change. The row on show goes
    // from 10 to 12.5 and keeps its date, so the answer must be merged into the row instead of
    // replacing it whole.
    changes.amount = 12.5;

    // Without a token the update is kept locally and answers with the sent fields only.
    test::session().setToken(std::nullopt);
    EXPECT_TRUE(test::await(store.updateTransaction(QStringLiteral("t1"), changes)));
    test::session().setToken(QStringLiteral("tok"));
    EXPECT_EQ(store.transactions()[0].value("amount").toDouble(), 12.5);
    EXPECT_EQ(store.transactions()[0].value("date").toString(), "2024-03-05");
    // Unlike a create, a successful update does not raise the version, though it still notifies
    // twice, at the start and at the end.
    EXPECT_EQ(store.dataVersion(), 0);
    EXPECT_EQ(snapshots.size(), 2);

    // A transaction not on show: saved, and the list stays as it was.
    ctx.server.onJson("PUT", "/transactions/elsewhere", 200, tx("elsewhere"));
    EXPECT_TRUE(test::await(store.updateTransaction(QStringLiteral("elsewhere"), changes)));
    EXPECT_EQ(test::idsOf(store.transactions()), QStringList({"t1", "t2"}));
}

TEST_F(TransactionProviderTest, UpdateAcceptedWithAnEmptyBodyShowsTheSentFields)
{
    showRows({tx("t1")});
    // An empty body fails a create, which needs the server's id, but not an update: the id is
    // already known and the sent fields are enough to bring the row up to date, from 10 to 3 here.
    ctx.server.on("PUT", "/transactions/t1", RestReply::empty(200));
    TransactionChanges changes;
    changes.amount = 3;
    EXPECT_TRUE(test::await(store.updateTransaction(QStringLiteral("t1"), changes)));
    EXPECT_FALSE(store.error());
    EXPECT_FALSE(store.isOffline());
    ASSERT_EQ(store.transactions().size(), 1);
    EXPECT_EQ(store.transactions().first().value("amount").toDouble(), 3.0);
    EXPECT_EQ(store.transactions().first().value("date").toString(), "2024-03-05");
}

TEST_F(TransactionProviderTest, RejectedUpdateAndDeleteAreFailuresWithTheServersText)
{
    showRows({tx("t1")});
    ctx.server.onJson("PUT", "/transactions/t1", 422, QJsonObject{{"detail", "金额无效"}});
    // The empty object carries no detail, which forces the store to fall back on a text chosen by
    // the status code.
    ctx.server.onJson("DELETE", "/transactions/t1", 403, QJsonObject{});
    TransactionChanges changes;
    changes.amount = 3;
    EXPECT_FALSE(test::await(store.updateTransaction(QStringLiteral("t1"), changes)));
    EXPECT_EQ(store.error(), "金额无效");
    EXPECT_FALSE(store.isOffline());
    // A rejected update must leave the row as it was, at the default amount of 10, and not show
    // the value that was refused.
    EXPECT_EQ(store.transactions().first().value("amount").toDouble(), 10.0);
    EXPECT_FALSE(test::await(store.deleteTransaction(QStringLiteral("t1"))));
    EXPECT_EQ(store.error(), "没有权限执行该操作");  // the status's text, without a detail
    EXPECT_FALSE(store.isOffline());
    EXPECT_EQ(test::idsOf(store.transactions()), QStringList({"t1"}));
    EXPECT_TRUE(db.getLocallyUpdatedIds("transactions").isEmpty());  // nothing left to push again
}

TEST_F(TransactionProviderTest, DeleteRemovesTheRecordOnlineAndOffline)
{
    showRows({tx("t1"), tx("t2")});
    ctx.server.onJson("DELETE", "/transactions/t1", 200, QJsonObject{{"status", "deleted"}});
    EXPECT_TRUE(test::await(store.deleteTransaction(QStringLiteral("t1"))));
    EXPECT_TRUE(test::await(store.deleteTransaction(QStringLiteral("t2"))));
    EXPECT_TRUE(store.transactions().isEmpty());
    EXPECT_FALSE(store.isOffline());
    EXPECT_EQ(snapshots.size(), 4);
}

TEST_F(TransactionProviderTest, WritesThatTheCacheCannotKeepFailWithTheirTexts)
{
    // A plain file stands where the database path needs a directory, so blocker/cache.db cannot be
    // created and the cache has no storage to write to.
    QFile blocker(ctx.path("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    LocalDatabase broken(ctx.path("blocker/cache.db"));
    TransactionService brokenService(broken);
    // Hides the fixture's store for the rest of this test, so the checks below are about the
    // provider with the broken cache. It is declared after its service and database, and so is
    // destroyed before them.
    TransactionProvider store(brokenService);
    // Loading from the server still fills the list even though nothing can be cached.
    showRows({tx("t1")}, store);
    // Signed out, a write has nowhere to go but the cache, so its failure becomes the failure of
    // the whole operation, with a separate text for delete, update and create.
    test::session().setToken(std::nullopt);

    EXPECT_FALSE(test::await(store.deleteTransaction(QStringLiteral("t1"))));
    EXPECT_EQ(store.error(), "删除失败，请稍后重试");
    // No request had no answer: a cache that cannot keep the write is no outage.
    EXPECT_FALSE(store.isOffline());
    EXPECT_EQ(test::idsOf(store.transactions()), QStringList({"t1"}));

    TransactionChanges changes;
    changes.amount = 1;
    EXPECT_FALSE(test::await(store.updateTransaction(QStringLiteral("t1"), changes)));
    EXPECT_EQ(store.error(), "更新失败，请稍后重试");
    EXPECT_FALSE(test::await(store.createTransaction(coffee())));
    EXPECT_EQ(store.error(), "创建失败，请稍后重试");
    EXPECT_EQ(store.dataVersion(), 0);
}

TEST_F(TransactionProviderTest, CategoryListsFollowParentAndExactDirection)
{
    // Covers the ways a category can miss a list: bonus has the right direction but a parent, so
    // it appears only under salary, and odd matches neither direction because the comparison is
    // case-sensitive and "Income" is not "income".
    ctx.server.onJson(
        "GET", "/transaction-categories/", 200,
        QJsonArray{QJsonObject{{"id", "salary"}, {"name", "工资"}, {"direction", "income"}},
                   QJsonObject{{"id", "bonus"}, {"name", "奖金"}, {"direction", "income"}, {"parent_id", "salary"}},
                   QJsonObject{{"id", "food"}, {"name", "餐饮"}, {"direction", "expense"}, {"parent_id", ""}},
                   QJsonObject{{"id", "odd"}, {"name", "大写"}, {"direction", "Income"}},
                   QJsonObject{{"id", "lunch"}, {"name", "午餐"}, {"direction", "expense"}, {"parent_id", "food"}}});
    test::await(store.loadCategories());

    EXPECT_EQ(test::idsOf(store.incomeCategories()), QStringList({"salary"}));
    EXPECT_EQ(test::idsOf(store.expenseCategories()), QStringList({"food"}));
    EXPECT_EQ(test::idsOf(store.childrenOf("food")), QStringList({"lunch"}));
    EXPECT_EQ(test::idsOf(store.childrenOf("salary")), QStringList({"bonus"}));
    // Loading categories notifies once, without the separate start notification that a transaction
    // load sends.
    EXPECT_EQ(snapshots.size(), 1);
}

TEST_F(TransactionProviderTest, LoadAccountsSendsTheSessionsToken)
{
    test::session().setToken(QStringLiteral("earlier"));
    ctx.server.onJson("GET", "/accounts/", 200, QJsonArray{QJsonObject{{"id", "a1"}, {"name", "现金"}}});
    test::await(store.loadAccounts());
    EXPECT_EQ(ctx.server.requests().size(), 1);
}

TEST_F(TransactionProviderTest, AccountWritesChangeTheListAndPassFailuresOn)
{
    ctx.server.onJson(
        "GET", "/accounts/", 200,
        QJsonArray{QJsonObject{{"id", "a1"}, {"name", "现金"}}, QJsonObject{{"id", "a2"}, {"name", "银行卡"}}});
    test::await(store.loadAccounts());

    ctx.server.onJson("POST", "/accounts/", 201, QJsonObject{{"id", "a3"}, {"name", "钱包"}});
    const std::optional<Account> created = test::await(store.createAccount("wallet", "钱包", std::nullopt, 5.0));
    ASSERT_TRUE(created);
    EXPECT_EQ(created->id(), "a3");
    // A created account is appended at the end, whereas a created transaction goes to the front.
    EXPECT_EQ(test::idsOf(store.accounts()), QStringList({"a1", "a2", "a3"}));

    ctx.server.onJson("PUT", "/accounts/a2", 200, QJsonObject{{"id", "a2"}, {"name", "工资卡"}});
    AccountChanges changes{.name = "工资卡", .accountType = "bank"};
    test::await(store.updateAccount(QStringLiteral("a2"), changes));
    // The updated account keeps its position, so a2 is still at index 1, now with the name from
    // the reply.
    EXPECT_EQ(store.accounts()[1].name(), "工资卡");

    ctx.server.onJson("DELETE", "/accounts/a1", 200, QJsonObject{{"status", "deleted"}});
    test::await(store.deleteAccount(QStringLiteral("a1")));
    EXPECT_EQ(test::idsOf(store.accounts()), QStringList({"a2", "a3"}));

    ctx.server.onJson("DELETE", "/accounts/a2", 409, QJsonObject{{"detail", "该账户有 3 条交易记录，无法删除"}});
    ctx.server.onJson("POST", "/transaction-categories/", 500, QJsonObject{});
    // Account and category failures are thrown to the caller, who has to catch them; the list
    // stays as it was before the call.
    EXPECT_THROW(test::await(store.deleteAccount(QStringLiteral("a2"))), ApiFailure);
    EXPECT_THROW(test::await(store.createTransactionCategory("咖啡", "expense")), ApiFailure);
    EXPECT_EQ(test::idsOf(store.accounts()), QStringList({"a2", "a3"}));
    // The version counts none of these account and category writes, whether they succeeded or
    // failed.
    EXPECT_EQ(store.dataVersion(), 0);
}

// These calls hand their result, or the exception, straight to the caller and leave the store's
// own state alone, so listeners have nothing to hear about.
TEST_F(TransactionProviderTest, PassThroughReadsNeverNotify)
{
    ctx.server.onJson("GET", "/accounts/a1/transaction-count", 200, QJsonObject{{"count", 3}});
    ctx.server.onJson("GET", "/accounts/a1/statement", 200, QJsonObject{{"entries", QJsonArray{}}});
    ctx.server.onJson("POST", "/ai/parse-transaction", 500, QJsonObject{});

    EXPECT_EQ(test::await(store.getAccountTransactionCount("a1")), 3);
    EXPECT_TRUE(test::await(store.loadAccountStatement("a1", QDate(2024, 3, 1), QDate(2024, 3, 31))));
    EXPECT_THROW(test::await(store.parseTransaction("请张三吃饭300")), ApiFailure);
    // Signed out, the statement is not asked for.
    test::session().setToken(std::nullopt);
    // The statement reply is still registered, so an empty result here comes from the missing
    // token and not from the server.
    EXPECT_EQ(test::await(store.loadAccountStatement("a1", QDate(2024, 3, 1), QDate(2024, 3, 31))), std::nullopt);
    EXPECT_TRUE(snapshots.isEmpty());
}

TEST_F(TransactionProviderTest, AnAccountOrCategoryWriteAnswersARecordOnlyForAReplyWithAnId)
{
    ctx.server.onJson("GET", "/accounts/", 200, QJsonArray{QJsonObject{{"id", "a1"}, {"name", "现金"}}});
    // Puts a1 in the list first, so that the update below has a listed account to work on.
    test::await(store.loadAccounts());
    const struct {
        const char *what;
        QJsonValue reply;
        std::optional<QString> id;
    } cases[] = {
        {"a record", QJsonObject{{"id", "n1"}, {"name", "新"}}, QStringLiteral("n1")},
        {"an object without an id", QJsonObject{{"name", "新"}}, std::nullopt},
        {"a list", QJsonArray{QJsonObject{{"id", "n1"}}}, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Taken afresh for each case because the lists carry over: the first case adds n1, and the
        // later ones must be measured against that longer list.
        const QStringList accounts = test::idsOf(store.accounts());
        const QStringList categories = test::idsOf(store.categories());
        // Registering a path again replaces its earlier reply, so each case gets its own answer
        // from all three calls.
        ctx.server.onJson("POST", "/accounts/", 201, c.reply);
        ctx.server.onJson("PUT", "/accounts/a1", 200, c.reply);
        ctx.server.onJson("POST", "/transaction-categories/", 201, c.reply);

        const std::optional<Account> created = test::await(store.createAccount("cash", "新", std::nullopt));
        const std::optional<Account> updated =
            test::await(store.updateAccount(QStringLiteral("a1"), AccountChanges{.name = "新"}));
        const std::optional<TransactionCategory> category =
            test::await(store.createTransactionCategory("新", "expense"));

        // The id is wrapped in an optional so that a missing record and an expected nullopt
        // compare equal, without reading an id from a record that is not there.
        EXPECT_EQ(created ? std::optional(created->id()) : std::nullopt, c.id);
        EXPECT_EQ(updated ? std::optional(updated->id()) : std::nullopt, c.id);
        EXPECT_EQ(category ? std::optional(category->id()) : std::nullopt, c.id);
        // Only a record joins the lists.
        EXPECT_EQ(test::idsOf(store.accounts()).size(), accounts.size() + (c.id ? 1 : 0));
        EXPECT_EQ(test::idsOf(store.categories()).size(), categories.size() + (c.id ? 1 : 0));
    }
}
