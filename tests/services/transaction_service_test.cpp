/*
 * Drives TransactionService through a scripted server and a LocalDatabase, checking what was sent,
 * what the caller gets back and what the cache holds afterwards. The fixture signs in a user; a
 * test then scripts replies on ctx.server, seeds rows through db and awaits the service call.
 * Lists answer from the cache when the server cannot be read or rejects the call, but are empty on
 * 401. Transaction writes become flagged local changes when the token or connection is missing,
 * and fail on a rejection, save for a delete answered with 404. Several tests loop over cases on
 * one database, so the order of the cases and the resets inside the loops matter.
 */
#include "services/transaction_service.h"

#include "services/api_client.h"
#include "services/app_services.h"
#include "services/local_database.h"
#include "utils/json/exceptions.h"

#include "support/async_test.h"
#include "support/qt_printers.h"
#include "support/record_ids.h"
#include "support/test_context.h"
#include "support/test_session.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QUuid>

#include <functional>

namespace {

// The status is 200 on purpose: the exchange succeeds and only the decoding fails, which sets this
// case apart from a rejection by status code.
RestReply notJson()
{
    return RestReply::json(200, "<html>gateway</html>");
}

// Holds the columns the cached reads here filter and sort by: user_id picks the owner, date the
// order, and is_active 1 keeps the row visible. The amount of 10 is the "before" value that later
// tests compare with.
QJsonObject txRow(const QString &id, const QString &userId, const QString &date, double amount = 10)
{
    return {{"id", id},        {"user_id", userId}, {"date", date}, {"amount", amount}, {"direction", "expense"},
            {"type", "daily"}, {"is_active", 1}};
}

// The values are picked to show conversions in the request: the time 23:59 must vanish from the
// date without moving the day, the third decimal of 12.345 must survive, and the first of the two
// persons must also appear as person_id. The target account and the tags stay unset so that their
// null form can be checked.
TransactionFields lunch()
{
    TransactionFields f;
    f.amount = 12.345;
    f.direction = "expense";
    f.type = "daily";
    f.description = "午饭";
    f.date = QDateTime(QDate(2024, 3, 5), QTime(23, 59));
    f.personIds = QStringList{"p1", "p2"};
    f.accountId = "a1";
    f.categoryId = "c1";
    return f;
}

// Each test starts signed in as u1 with the token "tok". Tests that need another state change the
// session themselves, and they count 401 answers through the unauthorized member.
class TransactionServiceTest : public testing::Test {
protected:
    TransactionServiceTest()
    {
        test::session().setToken(QStringLiteral("tok"));
        test::session().setUserId(QStringLiteral("u1"));
        // The hook is static and captures this, so it must not outlive the fixture; the destructor
        // takes it away again.
        ApiClient::onUnauthorized = [this] { ++unauthorized; };
    }
    ~TransactionServiceTest() override
    {
        // The session is reached through a function and is not a member here, so a token or user
        // id left in it could reach the next test.
        test::session().clear();
        ApiClient::onUnauthorized = nullptr;
    }

    // Reads the ids marked as changed locally straight from the database, so a test sees the mark
    // itself and not what the service reports.
    QSet<QString> flagged() { return db.getLocallyUpdatedIds("transactions"); }
    TransactionService &service() { return ctx.services().transactions(); }

    TestContext ctx;
    // Must stay declared after ctx: members are initialised in the order of their declaration, and
    // this reference is taken from ctx.
    LocalDatabase &db = ctx.database();
    int unauthorized = 0;
};

}  // namespace

// --- List reads ---------------------------------------------------------------------

TEST_F(TransactionServiceTest, TransactionListSendsItsFiltersAndCachesNormalisedRows)
{
    QJsonObject row = txRow("t1", "u1", "2024-03-05");
    // Upper case here and lower case in both expectations below: the direction is normalised
    // before the rows are returned and before they are cached.
    row.insert("direction", "INCOME");
    // The rows come wrapped in an object under "items"; the next test answers with a bare array,
    // and both shapes are accepted.
    ctx.server.onJson("GET", "/transactions/", 200, QJsonObject{{"items", QJsonArray{row}}});

    TransactionQuery query;
    // A space, a plus, an ampersand and a hash each mean something in a query string. Without
    // encoding, the ampersand would start a new parameter and the hash would end the query, so the
    // server could not read the same id back.
    query.personId = "p 1+&#";
    query.startDate = QDate(2024, 3, 1);
    query.endDate = QDate(2024, 3, 31);
    const QList<Transaction> result = test::await(service().fetchTransactions(query)).transactions;

    ASSERT_EQ(ctx.server.requests().size(), 1);
    const RestRequest &r = ctx.server.requests().first();
    EXPECT_EQ(r.header("Authorization"), QByteArray("Bearer tok"));
    // Neither skip nor limit was set on the query, so these two are its defaults.
    EXPECT_EQ(r.queryValue("skip"), "0");
    EXPECT_EQ(r.queryValue("limit"), "100");
    EXPECT_EQ(r.queryValue("person_id"), "p 1+&#");
    EXPECT_EQ(r.queryValue("start_date"), "2024-03-01");
    EXPECT_EQ(r.queryValue("end_date"), "2024-03-31");

    ASSERT_EQ(result.size(), 1);
    EXPECT_EQ(result.first().value("direction").toString(), "income");
    const QList<QJsonObject> cached = db.getCachedTransactions("u1");
    ASSERT_EQ(cached.size(), 1);
    EXPECT_EQ(cached.first().value("direction").toString(), "income");
}

// A filter that is not given must be missing as a key, not sent with an empty value. The limit of
// 1000 also shows that a caller's own limit replaces the default of 100.
TEST_F(TransactionServiceTest, TransactionListLeavesOutFiltersNotGiven)
{
    ctx.server.onJson("GET", "/transactions/", 200, QJsonArray{});
    TransactionQuery query;
    query.limit = 1000;
    test::await(service().fetchTransactions(query));
    const RestRequest &r = ctx.server.requests().first();
    EXPECT_EQ(r.queryValue("limit"), "1000");
    EXPECT_FALSE(r.hasQueryKey("person_id"));
    EXPECT_FALSE(r.hasQueryKey("start_date"));
    EXPECT_FALSE(r.hasQueryKey("end_date"));
}

// One way a list read can go and what must come of it: whether the cached rows are the answer, and
// how often the 401 hook runs.
struct ListCase {
    const char *name;
    std::optional<RestReply> reply;  // none: no token, nothing sent
    bool fromCache;
    int unauthorizedCalls;
};

// GoogleTest finds this by argument lookup, so it has to stay in the same namespace as ListCase.
// Failures then show the case name and not the raw bytes of the struct.
void PrintTo(const ListCase &c, std::ostream *out)
{
    *out << c.name;
}

// Joins the signed-in fixture with the parameter, so each case gets its own context, database and
// counter.
class TransactionListFallbackTest : public TransactionServiceTest, public testing::WithParamInterface<ListCase> {};

TEST_P(TransactionListFallbackTest, AnswersFromTheCacheOnlyWhenTheServerCannotBeRead)
{
    const ListCase &c = GetParam();
    // The rows go in oldest first and the expected order is newest first, so the order has to come
    // from the cache read. The row of u2 has the latest date and would stand at the front if the
    // user were not filtered.
    db.cacheTransactions(
        {txRow("old", "u1", "2024-01-01"), txRow("new", "u1", "2024-02-01"), txRow("other", "u2", "2024-03-01")});
    if (c.reply)
        ctx.server.on("GET", "/transactions/", *c.reply);
    else
        test::session().setToken(std::nullopt);

    // Each filter would show if the cache applied it: a start in 2030 would leave nothing, and a
    // limit of 1 would leave just "new" where both rows are expected.
    TransactionQuery query;
    query.personId = "p1";
    query.startDate = QDate(2030, 1, 1);
    query.limit = 1;
    const QList<Transaction> result = test::await(service().fetchTransactions(query)).transactions;

    // The cache ignores person, period and limit; newest date first; only the user's rows.
    EXPECT_EQ(test::idsOf(result), c.fromCache ? QStringList({"new", "old"}) : QStringList());
    EXPECT_EQ(unauthorized, c.unauthorizedCalls);
    EXPECT_EQ(test::idsOf(db.getCachedTransactions("u1")), QStringList({"new", "old"}));  // untouched
    if (!c.reply) {
        EXPECT_TRUE(ctx.server.requests().isEmpty());
    }
}

// Four different failures lead to the cache, a 500 among them; 401 is the exception, with an empty
// list and one call of the hook. The case names become part of the test names, where GoogleTest
// takes just letters, digits and underscores, so they have no spaces.
INSTANTIATE_TEST_SUITE_P(Cases, TransactionListFallbackTest,
                         testing::Values(ListCase{"NoToken", std::nullopt, true, 0},
                                         ListCase{"NoConnection", RestReply{.drop = true}, true, 0},
                                         ListCase{"NotJson", notJson(), true, 0},
                                         ListCase{"Rejected", RestReply::json(500, R"({"detail":"boom"})"), true, 0},
                                         ListCase{"Unauthorized", RestReply::json(401, "{}"), false, 1}),
                         [](const testing::TestParamInfo<ListCase> &info) { return std::string(info.param.name); });

// A paged read goes on while the pages are full; a later page that cannot be
// read gives the cache whole, a 401 on it nothing.
TEST_F(TransactionServiceTest, APagedReadIsDecidedByEveryPage)
{
    // Two rows against the limit of 2 set below make this page full, which is what causes a second
    // request.
    const QJsonArray first{txRow("t4", "u1", "2024-03-04"), txRow("t3", "u1", "2024-03-03")};
    // The cache keeps what each case read: the one that reads t2 comes last.
    const struct {
        const char *name;
        std::optional<RestReply> second;  // none: the first page again
        QStringList ids;
        bool fromCache;
        int unauthorizedCalls;
    } cases[] = {
        {"no connection", RestReply{.drop = true}, {"t4", "t3", "t1"}, true, 0},
        {"not JSON", notJson(), {"t4", "t3", "t1"}, true, 0},
        {"rejected", RestReply::json(500, R"({"detail":"boom"})"), {"t4", "t3", "t1"}, true, 0},
        {"unauthorized", RestReply::json(401, "{}"), {}, false, 1},
        {"a server that does not page", std::nullopt, {"t4", "t3"}, false, 0},
        {"a short second page",
         RestReply::json(200, toJsonBytes(QJsonArray{txRow("t2", "u1", "2024-03-02")})),
         {"t4", "t3", "t2"},
         false,
         0},
    };
    // In the failing cases t4 and t3 are expected next to t1 although only t1 is seeded: the first
    // page is cached before the second one fails, and the fallback then reads the cache as a
    // whole. With a server that repeats its page, the rows are not doubled and the read ends after
    // the second request.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        unauthorized = 0;
        // Puts t1 in the cache, which no reply contains. Its presence in a result proves that the
        // cache was read, and its absence that the answer came from the server's pages.
        db.cacheTransactions({txRow("t1", "u1", "2024-03-01")});
        // Registered anew in each round, since the handler refers to the current case. The first
        // page is full in each case; what varies is the answer to a skip other than 0.
        ctx.server.onHandler("GET", "/transactions/", [&](const RestRequest &r) {
            if (r.queryValue("skip") == "0" || !c.second)
                return RestReply::json(200, toJsonBytes(first));
            return *c.second;
        });
        // Drops the requests of the previous case, so that the skips collected below belong to
        // this one.
        ctx.server.clearRequests();
        TransactionQuery query;
        query.limit = 2;
        const TransactionList list = test::await(service().fetchAllTransactions(query));
        EXPECT_EQ(test::idsOf(list.transactions), c.ids);
        EXPECT_EQ(list.fromCache, c.fromCache);
        EXPECT_EQ(unauthorized, c.unauthorizedCalls);
        QStringList skips;
        for (const RestRequest &r : ctx.server.requestsTo("GET", "/transactions/"))
            skips << r.queryValue("skip") + "/" + r.queryValue("limit");
        skips.removeDuplicates();  // Qt sends a GET again on a dropped connection
        // The second page starts at 2, after the two rows of the first. There is no "4/2" in any
        // case: a failure, a page with nothing new and a page shorter than the limit each end the
        // read.
        EXPECT_EQ(skips, (QStringList{"0/2", "2/2"}));
    }
}

// Rows of u1 are in the cache, so an empty answer can only come from the missing user: without an
// id there is nobody whose rows may be shown.
TEST_F(TransactionServiceTest, CacheFallbackWithoutUserIsEmpty)
{
    db.cacheTransactions({txRow("t1", "u1", "2024-01-01")});
    db.cacheAccounts({{{"id", "a1"}, {"user_id", "u1"}, {"name", "现金"}, {"is_active", 1}}});
    test::session().clear();
    EXPECT_TRUE(test::await(service().fetchTransactions()).transactions.isEmpty());
    EXPECT_TRUE(test::await(service().fetchAccounts()).accounts.isEmpty());
}

// The server still has 10 while the local change to 99 has not been pushed. Writing the fetched
// page must skip such a row, or the user's change would be lost before it was sent; the mark must
// survive as well.
TEST_F(TransactionServiceTest, ListCacheWriteKeepsRowsWithUnpushedChanges)
{
    db.cacheTransactions({txRow("t1", "u1", "2024-01-01", 10)});
    db.updateRecordLocally("transactions", "t1", {{"amount", 99}});
    ctx.server.onJson("GET", "/transactions/", 200, QJsonArray{txRow("t1", "u1", "2024-01-01", 10)});

    test::await(service().fetchTransactions({}));

    const QList<QJsonObject> cached = db.getCachedTransactions("u1");
    ASSERT_EQ(cached.size(), 1);
    EXPECT_EQ(cached.first().value("amount").toDouble(), 99.0);
    EXPECT_TRUE(flagged().contains("t1"));
}

TEST_F(TransactionServiceTest, AccountsAndCategoriesFallBackToTheUsersCache)
{
    db.cacheAccounts({{{"id", "a1"}, {"user_id", "u1"}, {"name", "现金"}, {"is_active", 1}},
                      {{"id", "a2"}, {"user_id", "u2"}, {"name", "别人的"}, {"is_active", 1}}});
    // Three owners: c-sys names no user and is shared, c1 belongs to the reader and c2 to somebody
    // else. The reader gets the first two.
    db.cacheTransactionCategories(
        {{{"id", "c-sys"}, {"name", "餐饮"}, {"direction", "expense"}, {"is_active", 1}},
         {{"id", "c1"}, {"user_id", "u1"}, {"name", "咖啡"}, {"direction", "expense"}, {"is_active", 1}},
         {{"id", "c2"}, {"user_id", "u2"}, {"name", "别人的"}, {"direction", "expense"}, {"is_active", 1}}});
    // Two kinds of failure, a lost connection and a reply that cannot be decoded, so that both are
    // covered beyond the transaction list.
    ctx.server.on("GET", "/accounts/", RestReply{.drop = true});
    ctx.server.on("GET", "/transaction-categories/", notJson());

    EXPECT_EQ(test::idsOf(test::await(service().fetchAccounts()).accounts), QStringList({"a1"}));
    QStringList categories = test::idsOf(test::await(service().getTransactionCategories()));
    // Sorted because the order of the cached categories is not part of what is checked here.
    categories.sort();
    EXPECT_EQ(categories, QStringList({"c-sys", "c1"}));
    // Without a user only the shared categories.
    test::session().setUserId(std::nullopt);
    EXPECT_EQ(test::idsOf(test::await(service().getTransactionCategories())), QStringList({"c-sys"}));
}

// A 403 and a 500 count as a server that cannot be read, and the hook stays silent. The same rows
// are still cached when the 401 comes, so the empty lists there are a decision and not a lack of
// data.
TEST_F(TransactionServiceTest, RejectedAccountAndCategoryReadsFallBackToTheCacheAnd401IsEmpty)
{
    db.cacheAccounts({{{"id", "a1"}, {"user_id", "u1"}, {"name", "现金"}, {"is_active", 1}}});
    db.cacheTransactionCategories(
        {{{"id", "c1"}, {"user_id", "u1"}, {"name", "咖啡"}, {"direction", "expense"}, {"is_active", 1}}});
    ctx.server.onJson("GET", "/accounts/", 403, QJsonObject{});
    ctx.server.onJson("GET", "/transaction-categories/", 500, QJsonObject{});
    EXPECT_EQ(test::idsOf(test::await(service().fetchAccounts()).accounts), QStringList({"a1"}));
    EXPECT_EQ(test::idsOf(test::await(service().getTransactionCategories())), QStringList({"c1"}));
    EXPECT_EQ(unauthorized, 0);

    ctx.server.onJson("GET", "/accounts/", 401, QJsonObject{});
    ctx.server.onJson("GET", "/transaction-categories/", 401, QJsonObject{});
    EXPECT_TRUE(test::await(service().fetchAccounts()).accounts.isEmpty());
    EXPECT_TRUE(test::await(service().getTransactionCategories()).isEmpty());
    // One call for the accounts and one for the categories: each refused read reports on its own.
    EXPECT_EQ(unauthorized, 2);
}

// The balance is part of the live answer but is taken out before the row is stored, so a cached
// account does not carry an amount that may have gone stale.
TEST_F(TransactionServiceTest, AccountListIsCachedWithoutItsBalance)
{
    ctx.server.onJson("GET", "/accounts/", 200,
                      QJsonArray{QJsonObject{
                          {"id", "a1"}, {"user_id", "u1"}, {"name", "现金"}, {"balance", 12.5}, {"is_active", true}}});
    const QList<Account> accounts = test::await(service().fetchAccounts()).accounts;
    ASSERT_EQ(accounts.size(), 1);
    EXPECT_EQ(accounts.first().balance(), 12.5);
    const QList<QJsonObject> cached = db.getCachedAccounts("u1");
    ASSERT_EQ(cached.size(), 1);
    EXPECT_FALSE(cached.first().contains("balance"));
}

TEST_F(TransactionServiceTest, AccountAndCategoryListsAreCachedFromEitherReplyShape)
{
    // The first pair are bare arrays, the second are objects with the rows under "items". In the
    // second pair other keys stand before and after the rows and one body starts with a blank, so
    // a reader may not rely on the position of "items".
    const struct {
        const char *accounts;
        const char *categories;
    } replies[] = {
        {R"([{"id":"a1","user_id":"u1","name":"现金","is_active":1}])",
         R"([{"id":"c1","user_id":null,"name":"餐饮","direction":"expense","is_active":1}])"},
        {R"({"total":1,"items":[{"id":"a1","user_id":"u1","name":"现金","is_active":1}],"page":{"n":1}})",
         R"( {"items":[{"id":"c1","name":"餐饮","direction":"expense","is_active":1}],"total":1})"},
    };
    for (const auto &reply : replies) {
        SCOPED_TRACE(reply.accounts);
        // The old rows have the same ids as the reply but another name. Finding the new name
        // afterwards proves that the reply was written to the cache and not merely shown.
        db.cacheAccounts({{{"id", "a1"}, {"user_id", "u1"}, {"name", "旧"}, {"is_active", 1}}});
        db.cacheTransactionCategories({{{"id", "c1"}, {"name", "旧"}, {"direction", "expense"}, {"is_active", 1}}});
        ctx.server.on("GET", "/accounts/", RestReply::json(200, reply.accounts));
        ctx.server.on("GET", "/transaction-categories/", RestReply::json(200, reply.categories));

        EXPECT_EQ(test::idsOf(test::await(service().fetchAccounts()).accounts), QStringList({"a1"}));
        EXPECT_EQ(test::idsOf(test::await(service().getTransactionCategories())), QStringList({"c1"}));
        EXPECT_EQ(db.getCachedAccounts("u1").value(0).value("name").toString(), "现金");
        const QJsonObject category = db.getCachedTransactionCategories("u1").value(0);
        EXPECT_EQ(category.value("name").toString(), "餐饮");
        // The category has a null user_id in the first shape and none at all in the second; both
        // are stored under the user "system".
        EXPECT_EQ(category.value("user_id").toString(), "system");
    }
}

// A page that Qt's parser would take but the cache's reader refuses (raw
// control characters, unknown escapes, numbers such as "1.") is a bad reply
// for showing too: the cached rows are shown, as the cache holds them.
TEST_F(TransactionServiceTest, APageTheCacheCannotReadIsNotShownEither)
{
    // The closing brace is left off so that each body below can add one faulty member to an
    // otherwise good record.
    const QByteArray t2 =
        R"({"id":"t2","user_id":"u1","date":"2024-02-01","amount":5,"direction":"expense","type":"daily","is_active":1)";
    // In the first body \t is inside an ordinary literal and becomes a real tab character, while
    // the raw literals keep \ab and 1. as written. Turning the first into a raw literal would make
    // it a valid escape and the case would test nothing.
    const QByteArray bodies[] = {
        "[" + t2 + ",\"description\":\"a\tb\"}]",
        "[" + t2 + R"(,"description":"a\ab"}])",
        "[" + t2 + R"(,"tags":[1.]}])",
    };
    for (const QByteArray &body : bodies) {
        SCOPED_TRACE(body.constData());
        // t1 is cached and t2 is in the reply, so the ids alone tell where the answer came from
        // and whether anything of the bad page was stored.
        db.cacheTransactions({txRow("t1", "u1", "2024-01-01", 10)});
        ctx.server.on("GET", "/transactions/", RestReply::json(200, body));

        const TransactionList list = test::await(service().fetchTransactions({}));

        EXPECT_TRUE(list.fromCache);
        EXPECT_EQ(test::idsOf(list.transactions), QStringList({"t1"}));
        EXPECT_EQ(test::idsOf(db.getCachedTransactions("u1")), QStringList({"t1"}));
    }
}

// One verdict per record. A list whose items were not all records the cache
// could keep was shown as the server sent it while the cache took none of it,
// so offline and at the next start the list was another. Now a record the
// cache cannot keep (no id, an id that is no text or number) is not shown
// either and the others are shown and cached; a reply the cache cannot read as
// a list of records (an item that is not one, the array twice) is answered
// from the cache.
TEST_F(TransactionServiceTest, AListShowsWhatTheCacheKeepsOfIt)
{
    // The amount is 20 here and 10 in the row seeded for each case. The amount found in the cache
    // afterwards tells whether this record was written.
    const QByteArray t1 =
        R"({"id":"t1","user_id":"u1","date":"2024-01-01","amount":20,"direction":"expense","type":"daily","is_active":1})";
    const QByteArray noId =
        R"({"user_id":"u1","date":"2024-02-01","amount":5,"direction":"expense","type":"daily","is_active":1})";
    const QByteArray nullId =
        R"({"id":null,"user_id":"u1","date":"2024-02-01","amount":5,"direction":"expense","type":"daily","is_active":1})";
    // The shown and the cached ids are separate lists because they can differ in content and in
    // order. With an id that is a list, nothing is shown and yet this does not count as a cache
    // answer, so t1 stays stored with its old 10. In the last case the reply order is t1, t2,
    // while the cache gives the newer t2 first.
    const struct {
        const char *name;
        QByteArray body;
        bool fromCache;
        QStringList shown;
        QStringList cached;
        double cachedAmount;  // of t1
    } cases[] = {
        {"an item that is not a record", "[" + t1 + ",1,\"t9\"]", true, {"t1"}, {"t1"}, 10},
        {"a record without an id", "[" + t1 + "," + noId + "]", false, {"t1"}, {"t1"}, 20},
        {"a record whose id is null", R"({"items":[)" + t1 + "," + nullId + "]}", false, {"t1"}, {"t1"}, 20},
        {"a record whose id is a map", "[" + t1 + R"(,{"id":{"v":"t2"}}])", false, {"t1"}, {"t1"}, 20},
        {"a record whose id is a list",
         "[" + QByteArray(t1).replace(R"("t1")", R"(["t1"])") + "]",
         false,
         {},
         {"t1"},
         10},
        {"the array twice", R"({"items":[)" + t1 + R"(],"items":[)" + t1 + "]}", true, {"t1"}, {"t1"}, 10},
        // The reader's own list: a record that does not name its user is the
        // reader's; one without a direction reads as an expense, kept so.
        {"a record without a user or a direction",
         "[" + t1 + ","
             + QByteArray(noId).replace(R"("user_id":"u1")", R"("id":"t2")").replace(R"("direction":"expense",)", "")
             + "]",
         false,
         {"t1", "t2"},
         {"t2", "t1"},
         20},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Sets t1 back to 10 for each case. Other rows are not removed, so the one case that adds
        // t2 has to stay last; a case after it would find t2 in the cache.
        db.cacheTransactions({txRow("t1", "u1", "2024-01-01", 10)});
        ctx.server.on("GET", "/transactions/", RestReply::json(200, c.body));

        const TransactionList list = test::await(service().fetchTransactions({}));

        EXPECT_EQ(list.fromCache, c.fromCache);
        EXPECT_EQ(test::idsOf(list.transactions), c.shown);
        const QList<QJsonObject> cached = db.getCachedTransactions("u1");
        EXPECT_EQ(test::idsOf(cached), c.cached);
        // Looks t1 up by its place in the expected order: index 1 in the last case, where t2 comes
        // first, and 0 in the others.
        EXPECT_EQ(cached.value(c.cached.indexOf("t1")).value("amount").toDouble(), c.cachedAmount);
    }

    // Accounts and categories alike.
    db.cacheAccounts({{{"id", "a1"}, {"user_id", "u1"}, {"name", "旧"}, {"is_active", 1}}});
    db.cacheTransactionCategories({{{"id", "c1"}, {"name", "旧"}, {"direction", "expense"}, {"is_active", 1}}});
    // The second item is an array and not a record, so the whole reply is refused and the old name
    // is shown. The category reply below has a record without an id instead, which costs only that
    // record: the new name is shown and cached.
    ctx.server.on("GET", "/accounts/", RestReply::json(200, R"([{"id":"a1","user_id":"u1","name":"新"},[]])"));
    ctx.server.on(
        "GET", "/transaction-categories/",
        RestReply::json(200, R"([{"id":"c1","name":"新","direction":"expense","is_active":1},{"name":"无号"}])"));
    const AccountList accounts = test::await(service().fetchAccounts());
    EXPECT_TRUE(accounts.fromCache);
    EXPECT_EQ(test::idsOf(accounts.accounts), QStringList({"a1"}));
    EXPECT_EQ(accounts.accounts.value(0).name(), "旧");
    const QList<TransactionCategory> categories = test::await(service().getTransactionCategories());
    EXPECT_EQ(test::idsOf(categories), QStringList({"c1"}));
    EXPECT_EQ(categories.value(0).name(), "新");
    EXPECT_EQ(test::idsOf(db.getCachedTransactionCategories("u1")), QStringList({"c1"}));
    EXPECT_EQ(db.getCachedTransactionCategories("u1").value(0).value("name").toString(), "新");
}

// --- Transaction writes -------------------------------------------------------------

TEST_F(TransactionServiceTest, OnlineCreateSendsElevenFieldsAndCachesTheServersRecordFlagged)
{
    // The id is the server's, and the form has none. Finding "srv-1" in the cache shows that the
    // stored row is the returned record and not a copy of what was sent.
    QJsonObject stored = txRow("srv-1", "u1", "2024-03-05", 12.345);
    ctx.server.onJson("POST", "/transactions/", 201, stored);

    const QJsonValue result = test::await(service().createTransaction(lunch()));

    const QJsonObject body = FakeServer::jsonBody(ctx.server.requests().first());
    // The whole body is compared, so an added or missing key fails the test. The date is reduced
    // to its day, person_id repeats the first entry of person_ids, and the unset target account
    // and tags are sent as null, not left out.
    const QJsonObject expected{{"amount", 12.345},
                               {"direction", "expense"},
                               {"type", "daily"},
                               {"description", "午饭"},
                               {"date", "2024-03-05"},
                               {"person_id", "p1"},
                               {"person_ids", QJsonArray{"p1", "p2"}},
                               {"account_id", "a1"},
                               {"target_account_id", QJsonValue::Null},
                               {"category_id", "c1"},
                               {"tags", QJsonValue::Null}};
    EXPECT_EQ(body, expected);
    EXPECT_EQ(result.toObject(), stored);
    EXPECT_EQ(test::idsOf(db.getCachedTransactions("u1")), QStringList({"srv-1"}));
    // The row is marked for pushing although the server has just accepted it, so a mark alone does
    // not mean that a change was made offline.
    EXPECT_TRUE(flagged().contains("srv-1"));
}

TEST_F(TransactionServiceTest, CreateWithoutConnectionKeepsALocalRecord)
{
    struct Case {
        const char *name;
        std::function<void(FakeServer &)> setUp;
    };
    const QList<Case> cases{
        {"no token", [](FakeServer &) { test::session().setToken(std::nullopt); }},
        {"no connection", [](FakeServer &server) { server.on("POST", "/transactions/", RestReply{.drop = true}); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.setUp(ctx.server);
        TransactionFields fields = lunch();
        fields.tags = QStringList{"工作"};
        const QJsonObject record = test::await(service().createTransaction(fields)).toObject();

        // Without a server the id is made here, as a random UUID, so it needs no agreement with
        // the server or another device.
        const QUuid uuid = QUuid::fromString(record.value("id").toString());
        EXPECT_FALSE(uuid.isNull());
        EXPECT_EQ(uuid.version(), QUuid::Random);
        // The form has no user; the local record takes the id from the session, without which the
        // cached reads could not assign it.
        EXPECT_EQ(record.value("user_id").toString(), QStringLiteral("u1"));
        EXPECT_EQ(record.value("is_active").toInt(), 1);
        EXPECT_EQ(record.value("locally_updated").toInt(), 1);
        EXPECT_EQ(record.value("amount").toDouble(), 12.345);
        EXPECT_TRUE(record.contains("receipt_image"));
        EXPECT_TRUE(flagged().contains(record.value("id").toString()));
        // The record must also be found by the query for pending changes, which is asked per user
        // and table; the mark alone would not show that.
        const QList<QJsonObject> pending = db.getPendingSync("u1", "transactions");
        EXPECT_TRUE(test::idsOf(pending).contains(record.value("id").toString()));
    }
}

// The server accepted the record but sent none back, so there is no id to store it under. The
// caller gets null instead of an error, and no local copy is made that could later be pushed as a
// second record.
TEST_F(TransactionServiceTest, CreateAnsweredWithAnEmptyBodyReturnsNullAndCachesNothing)
{
    ctx.server.on("POST", "/transactions/", RestReply::empty(201));
    const QJsonValue result = test::await(service().createTransaction(lunch()));
    EXPECT_TRUE(result.isNull());
    EXPECT_TRUE(db.getCachedTransactions("u1").isEmpty());
}

TEST_F(TransactionServiceTest, RejectedCreateFailsWithTheServersTextAndCachesNothing)
{
    // The server's own "detail" is passed on as the message; when the body has none, a general
    // text for the 422 takes its place.
    const QList<std::pair<QByteArray, QString>> cases{
        {R"({"detail":"金额必须大于零"})", "金额必须大于零"},
        {"{}", "输入内容有误，请检查后重试"},
    };
    for (const auto &[body, text] : cases) {
        ctx.server.enqueue("POST", "/transactions/", RestReply::json(422, body));
        try {
            test::await(service().createTransaction(lunch()));
            // Reached only if the call did not throw. ADD_FAILURE records this and lets the loop
            // go on to the next case.
            ADD_FAILURE() << "no failure";
        } catch (const ApiFailure &e) {
            EXPECT_EQ(e.message(), text);
        }
    }
    // A rejection is not treated like a lost connection: nothing is kept locally, so a record the
    // server has refused is not queued for another try.
    EXPECT_TRUE(db.getCachedTransactions("u1").isEmpty());
    EXPECT_TRUE(flagged().isEmpty());
}

// A change has three states: not given, set, and cleared. Fields not given stay out of the body; a
// cleared text is sent as null, but a cleared list as an empty array.
TEST_F(TransactionServiceTest, UpdateSendsGivenFieldsAndClearedOnesAsNull)
{
    ctx.server.onJson("PUT", "/transactions/*", 200, txRow("a/b", "u1", "2024-03-05"));
    TransactionChanges changes;
    changes.amount = 8.5;
    changes.description = FieldEdit<QString>::cleared();
    changes.personIds = FieldEdit<QStringList>::cleared();
    changes.categoryId = QStringLiteral("c2");

    test::await(service().updateTransaction(QStringLiteral("a/b"), changes));

    const RestRequest &r = ctx.server.requests().first();
    EXPECT_EQ(r.rawPath, QByteArray("/transactions/a%2Fb"));
    const QJsonObject expected{
        {"amount", 8.5}, {"description", QJsonValue::Null}, {"person_ids", QJsonArray{}}, {"category_id", "c2"}};
    EXPECT_EQ(FakeServer::jsonBody(r), expected);
}

// Replacing takes the form as the complete new state, so each of the eleven fields is sent and an
// empty one overwrites the old value. Tags become an empty array and the description an empty text
// here, whereas a create sends unset tags as null.
TEST_F(TransactionServiceTest, ReplacingAFormStateClearsEveryEmptiedField)
{
    TransactionFields transfer;
    transfer.amount = 100;
    transfer.direction = "transfer";
    transfer.type = "transfer";
    transfer.date = QDateTime(QDate(2024, 1, 2), QTime(0, 0));
    transfer.accountId = "a1";
    transfer.targetAccountId = "a2";
    const QJsonObject body = TransactionChanges::replacing(transfer).toJson();
    const QJsonObject expected{{"amount", 100},
                               {"direction", "transfer"},
                               {"type", "transfer"},
                               {"description", ""},
                               {"date", "2024-01-02"},
                               {"person_id", QJsonValue::Null},
                               {"person_ids", QJsonArray{}},
                               {"account_id", "a1"},
                               {"target_account_id", "a2"},
                               {"category_id", QJsonValue::Null},
                               {"tags", QJsonArray{}}};
    EXPECT_EQ(body, expected);
}

TEST_F(TransactionServiceTest, UpdateWritesTheCacheOnlineAndOffline)
{
    struct Case {
        const char *name;
        std::optional<RestReply> reply;  // none: no token
        bool serverRecord;
    };
    const QList<Case> cases{
        {"online", RestReply::json(200, R"({"id":"t1","amount":7,"direction":"expense","type":"daily"})"), true},
        {"accepted without a body", RestReply::empty(200), false},
        {"no token", std::nullopt, false},
        {"no connection", RestReply{.drop = true}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Must come before the seeding: caching skips rows with unpushed changes, so with the mark
        // of the previous case still set t1 would stay at 7 and this case would pass without
        // writing anything.
        db.clearRecordUpdated("transactions", "t1");
        db.cacheTransactions({txRow("t1", "u1", "2024-01-01", 10)});
        // The "no token" case takes the token away; without this line the next case would not
        // reach the server either.
        test::session().setToken(QStringLiteral("tok"));
        if (c.reply)
            ctx.server.on("PUT", "/transactions/t1", *c.reply);
        else
            test::session().setToken(std::nullopt);
        TransactionChanges changes;
        changes.amount = 7;
        changes.tags = FieldEdit<QStringList>::cleared();

        const QJsonObject result = test::await(service().updateTransaction(QStringLiteral("t1"), changes)).toObject();

        // With a record in the reply the caller gets that record. Otherwise the answer is put
        // together from the id and the changes sent, with the cleared tags as an empty array.
        if (c.serverRecord)
            EXPECT_EQ(result.value("type").toString(), "daily");
        else
            EXPECT_EQ(result, (QJsonObject{{"id", "t1"}, {"amount", 7}, {"tags", QJsonArray{}}}));
        const QList<QJsonObject> cached = db.getCachedTransactions("u1");
        ASSERT_EQ(cached.size(), 1);
        EXPECT_EQ(cached.first().value("amount").toDouble(), 7.0);
        EXPECT_EQ(cached.first().value("date").toString(), "2024-01-01");  // not sent, kept
        EXPECT_TRUE(flagged().contains("t1"));
    }
}

TEST_F(TransactionServiceTest, RejectedUpdateFailsAndLeavesTheCacheAlone)
{
    // A 404 is a failure here as well, unlike in a delete, where a missing record counts as the
    // wanted result.
    for (int status : {404, 422, 500}) {
        SCOPED_TRACE(status);
        db.cacheTransactions({txRow("t1", "u1", "2024-01-01", 10)});
        ctx.server.onJson("PUT", "/transactions/t1", status, QJsonObject{{"detail", "记录不存在"}});
        TransactionChanges changes;
        changes.amount = 7;
        try {
            test::await(service().updateTransaction(QStringLiteral("t1"), changes));
            ADD_FAILURE() << "no failure";
        } catch (const ApiFailure &e) {
            EXPECT_EQ(e.status(), status);
            EXPECT_EQ(e.message(), "记录不存在");
        }
        // The change is sent before it is stored, so after a refusal the cache still has 10 and
        // nothing is marked for a later push.
        EXPECT_EQ(db.getCachedTransactions("u1").first().value("amount").toDouble(), 10.0);
        EXPECT_TRUE(flagged().isEmpty());
    }
}

TEST_F(TransactionServiceTest, IdsInPathsAreOneEncodedSegmentAndEmptyIdsAreRefused)
{
    ctx.server.onJson("PUT", "/transactions/*", 200, QJsonObject{{"id", "x"}});
    ctx.server.onJson("DELETE", "/transactions/*", 200, QJsonObject{});
    TransactionChanges changes;
    changes.amount = 1;
    // The slash must become %2F, or the server would see two path segments, and the space becomes
    // %20.
    test::await(service().updateTransaction(QStringLiteral("a/b c"), changes));
    ASSERT_EQ(ctx.server.requests().size(), 1);
    EXPECT_EQ(ctx.server.requests().first().rawPath, QByteArray("/transactions/a%2Fb%20c"));
    // An empty id would address the collection itself, and "." or ".." would be resolved as path
    // steps and hit another address. Such ids are refused with FormatError.
    for (const QString &bad : {QString(), QStringLiteral("."), QStringLiteral("..")}) {
        EXPECT_THROW(test::await(service().updateTransaction(bad, changes)), FormatError);
        EXPECT_THROW(test::await(service().deleteTransaction(bad)), FormatError);
    }
    // Still the one request from above: the bad ids were refused before anything was sent.
    EXPECT_EQ(ctx.server.requests().size(), 1);
}

TEST_F(TransactionServiceTest, DeleteOnlineRetiresTheCachedRowWithNothingToPush)
{
    // A 404 means the record no longer exists on the server, which is what the delete wanted, so
    // it ends like a success. For the reply without a body the "deleted" status in the result has
    // to come from the service.
    const QList<std::pair<const char *, RestReply>> cases{
        {"deleted", RestReply::json(200, R"({"id":"t1","status":"deleted"})")},
        {"accepted without a body", RestReply::empty(204)},
        {"already gone", RestReply::json(404, R"({"detail":"记录不存在"})")},
    };
    for (const auto &[name, reply] : cases) {
        SCOPED_TRACE(name);
        db.cacheTransactions({txRow("t1", "u1", "2024-01-01")});
        // Marks the row as changed, so that the empty set below shows the delete removing an
        // existing mark: there is no point in pushing an edit of a deleted record. Setting
        // is_active to 1 makes sure the row is live after the previous case retired it.
        db.updateRecordLocally("transactions", "t1", {{"amount", 5}, {"is_active", 1}});
        ctx.server.on("DELETE", "/transactions/t1", reply);

        const QJsonValue result = test::await(service().deleteTransaction(QStringLiteral("t1")));

        EXPECT_EQ(result.toObject().value("status").toString(), "deleted");
        EXPECT_TRUE(db.getCachedTransactions("u1").isEmpty());
        EXPECT_TRUE(flagged().isEmpty());
    }
}

// The server answered and refused, so the record still exists there; hiding the row locally would
// make the two differ.
TEST_F(TransactionServiceTest, RejectedDeleteFailsAndKeepsTheRow)
{
    db.cacheTransactions({txRow("t1", "u1", "2024-01-01")});
    ctx.server.onJson("DELETE", "/transactions/t1", 500, QJsonObject{});
    EXPECT_THROW(test::await(service().deleteTransaction(QStringLiteral("t1"))), ApiFailure);
    EXPECT_EQ(db.getCachedTransactions("u1").size(), 1);
    EXPECT_TRUE(flagged().isEmpty());
}

// A local delete works by marking the cached row. With no such row there is nothing to mark or
// push later, so the call fails instead of reporting a delete that will not happen. This holds
// without a token and with a dropped connection.
TEST_F(TransactionServiceTest, OfflineDeleteOfAnUncachedTransactionFails)
{
    test::session().setToken(std::nullopt);
    EXPECT_THROW(test::await(service().deleteTransaction(QStringLiteral("nowhere"))), DatabaseError);
    test::session().setToken(QStringLiteral("tok"));
    ctx.server.on("DELETE", "/transactions/*", RestReply{.drop = true});
    EXPECT_THROW(test::await(service().deleteTransaction(QStringLiteral("nowhere"))), DatabaseError);
    EXPECT_TRUE(flagged().isEmpty());
}

TEST_F(TransactionServiceTest, DeleteThatCannotReachTheServerIsKeptLocally)
{
    const QList<std::pair<const char *, std::optional<RestReply>>> cases{
        {"no token", std::nullopt},
        {"no connection", RestReply{.drop = true}},
    };
    for (const auto &[name, reply] : cases) {
        SCOPED_TRACE(name);
        db.cacheTransactions({txRow("t1", "u1", "2024-01-01")});
        test::session().setToken(QStringLiteral("tok"));
        if (reply)
            ctx.server.on("DELETE", "/transactions/t1", *reply);
        else
            test::session().setToken(std::nullopt);

        const QJsonValue result = test::await(service().deleteTransaction(QStringLiteral("t1")));

        // The status differs from the "deleted" of an online delete, so a caller can tell that the
        // server does not know of it yet.
        EXPECT_EQ(result.toObject(), (QJsonObject{{"id", "t1"}, {"status", "deleted_locally"}}));
        EXPECT_TRUE(db.getCachedTransactions("u1").isEmpty());
        // The row is hidden from the lists but keeps its mark, by which the delete can still be
        // pushed.
        EXPECT_TRUE(flagged().contains("t1"));
        // Let the next case start from a live row again.
        db.updateRecordLocally("transactions", "t1", {{"is_active", 1}});
        // Has to follow the update above, which sets the mark itself. Left in place, it would make
        // the next seeding skip the row and would satisfy the check for the mark before the delete
        // ran.
        db.clearRecordUpdated("transactions", "t1");
    }
}

TEST_F(TransactionServiceTest, LocalWriteFailsWhenTheCacheFails)
{
    // A plain file stands where the database path below needs a directory, so the database cannot
    // be created there.
    QFile blocker(ctx.path("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    LocalDatabase broken(ctx.path("blocker/cache.db"));
    // A second service on the broken database; the session is shared with the fixture, so removing
    // the token below sends its writes down the local path.
    TransactionService brokenService(broken);
    test::session().setToken(std::nullopt);
    // Offline the cache is the only place a change is kept, so a failed write must reach the
    // caller; otherwise the input would be lost unnoticed.
    EXPECT_THROW(test::await(brokenService.createTransaction(lunch())), DatabaseError);
    EXPECT_THROW(test::await(brokenService.deleteTransaction(QStringLiteral("t1"))), DatabaseError);
    // A list read never fails.
    EXPECT_TRUE(test::await(brokenService.fetchTransactions({})).transactions.isEmpty());
}

// --- Accounts, categories and the reads without a local path -----------------------

TEST_F(TransactionServiceTest, AccountCreateSendsNullBalanceAndOptionalFieldsOnlyWhenGiven)
{
    // The first call gives no balance and still sends the key with null, while the missing person
    // and date are left out altogether. The second gives all five and sends them unchanged.
    ctx.server.onJson("POST", "/accounts/", 201, QJsonObject{{"id", "a1"}});
    test::await(service().createAccount("现金", "cash", std::nullopt));
    test::await(service().createAccount("张三往来", "iou", 0.1, QStringLiteral("p1"), QStringLiteral("2024-01-01")));

    const auto requests = ctx.server.requestsTo("POST", "/accounts/");
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(FakeServer::jsonBody(requests[0]),
              (QJsonObject{{"name", "现金"}, {"account_type", "cash"}, {"initial_balance", QJsonValue::Null}}));
    EXPECT_EQ(FakeServer::jsonBody(requests[1]),
              (QJsonObject{{"name", "张三往来"},
                           {"account_type", "iou"},
                           {"initial_balance", 0.1},
                           {"person_id", "p1"},
                           {"initial_date", "2024-01-01"}}));
}

// The name and the type are sent in each case, the rest only when given. A cleared field is sent
// as null, which removes the link or the date; leaving the key out says nothing about the stored
// value.
TEST_F(TransactionServiceTest, AccountUpdateTellsNotGivenFromCleared)
{
    ctx.server.onJson("PUT", "/accounts/*", 200, QJsonObject{{"id", "a 1"}});
    struct Case {
        const char *name;
        AccountChanges changes;
        QJsonObject extra;
    };
    AccountChanges base{.name = "钱包", .accountType = "wallet"};
    AccountChanges unlink = base;
    unlink.personId = FieldEdit<QString>::cleared();
    unlink.initialDate = FieldEdit<QString>::cleared();
    AccountChanges set = base;
    set.personId = QStringLiteral("p1");
    set.initialBalance = 20.0;
    set.initialDate = QStringLiteral("2024-02-01");
    // An empty text as a person id is neither a person nor a wish to unlink, so it is treated as
    // not given; only cleared() sends null.
    AccountChanges emptyPerson = base;
    emptyPerson.personId = QString();
    const QList<Case> cases{
        {"nothing else given", base, {}},
        {"cleared", unlink, {{"person_id", QJsonValue::Null}, {"initial_date", QJsonValue::Null}}},
        {"set", set, {{"person_id", "p1"}, {"initial_balance", 20}, {"initial_date", "2024-02-01"}}},
        {"empty person id", emptyPerson, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ctx.server.clearRequests();
        test::await(service().updateAccount(QStringLiteral("a 1"), c.changes));
        const RestRequest &r = ctx.server.requests().first();
        EXPECT_EQ(r.rawPath, QByteArray("/accounts/a%201"));
        QJsonObject expected{{"name", "钱包"}, {"account_type", "wallet"}};
        // Lays the keys of the case over the two fixed ones, so the comparison below covers the
        // whole body and also catches a key sent without being given.
        for (auto it = c.extra.begin(); it != c.extra.end(); ++it)
            expected.insert(it.key(), it.value());
        EXPECT_EQ(FakeServer::jsonBody(r), expected);
    }
}

// These writes have no offline path: a refusal is thrown to the caller, and the refused category
// does not appear in the cache.
TEST_F(TransactionServiceTest, AccountAndCategoryWritesFailOnRejectionAndTouchNoCache)
{
    ctx.server.onJson("DELETE", "/accounts/a1", 409, QJsonObject{{"detail", "该账户有交易记录"}});
    ctx.server.onJson("POST", "/transaction-categories/", 500, QJsonObject{});
    EXPECT_THROW(test::await(service().deleteAccount(QStringLiteral("a1"))), ApiFailure);
    EXPECT_THROW(test::await(service().createTransactionCategory("咖啡", "expense")), ApiFailure);
    EXPECT_TRUE(db.getCachedTransactionCategories("u1").isEmpty());
}

// The call takes a name and a direction only; parent, icon and color are sent as null and not left
// out.
TEST_F(TransactionServiceTest, NewCategoriesAreAlwaysTopLevel)
{
    ctx.server.onJson("POST", "/transaction-categories/", 201, QJsonObject{{"id", "c9"}});
    const QJsonValue reply = test::await(service().createTransactionCategory("咖啡", "expense"));
    EXPECT_EQ(reply.toObject().value("id").toString(), "c9");
    EXPECT_EQ(FakeServer::jsonBody(ctx.server.requests().first()),
              (QJsonObject{{"name", "咖啡"},
                           {"direction", "expense"},
                           {"parent_id", QJsonValue::Null},
                           {"icon", QJsonValue::Null},
                           {"color", QJsonValue::Null}}));
}

TEST_F(TransactionServiceTest, TransactionCountIsWholeAndZeroOnAnyFailure)
{
    // A fraction is cut and not rounded, so 3.7 gives 3. A missing or null count, a reply of the
    // wrong shape, an error status and a lost connection all give 0, which a caller cannot tell
    // from an account without transactions.
    const QList<std::pair<RestReply, int>> cases{
        {RestReply::json(200, R"({"count":3.7})"), 3},
        {RestReply::json(200, "{}"), 0},
        {RestReply::json(200, R"({"count":null})"), 0},
        {RestReply::json(200, "[1]"), 0},
        {RestReply::json(500, "{}"), 0},
        {RestReply{.drop = true}, 0},
    };
    for (const auto &[reply, count] : cases) {
        // The id contains the characters %2F themselves, not a slash. The percent sign has to be
        // encoded again, giving %252F in the raw path, so that decoding once yields the id and not
        // a path separator.
        ctx.server.enqueue("GET", "/accounts/a%2F1/transaction-count", reply);
        EXPECT_EQ(test::await(service().getAccountTransactionCount(QStringLiteral("a%2F1"))), count);
    }
    EXPECT_EQ(ctx.server.requests().first().rawPath, QByteArray("/accounts/a%252F1/transaction-count"));
    test::session().setToken(std::nullopt);
    ctx.server.clearRequests();
    EXPECT_EQ(test::await(service().getAccountTransactionCount(QStringLiteral("a1"))), 0);
    // Without a token the 0 is returned straight away, with no request that could only be refused.
    EXPECT_TRUE(ctx.server.requests().isEmpty());
}

// The same endpoint as above, but a failure is an empty optional here. An object without a count
// still reads as 0, while an array, a text as the count, an error status and a dropped connection
// have no value.
TEST_F(TransactionServiceTest, TransactionCountTellsAFailureFromZero)
{
    const QList<std::pair<RestReply, std::optional<int>>> cases{
        {RestReply::json(200, R"({"count":3})"), 3},
        {RestReply::json(200, R"({"count":0})"), 0},
        {RestReply::json(200, "{}"), 0},
        {RestReply::json(200, "[1]"), std::nullopt},
        {RestReply::json(500, "{}"), std::nullopt},
        {RestReply{.drop = true}, std::nullopt},
        {RestReply::json(200, R"({"count":"x"})"), std::nullopt},
    };
    for (const auto &[reply, count] : cases) {
        ctx.server.enqueue("GET", "/accounts/a1/transaction-count", reply);
        EXPECT_EQ(test::await(service().countAccountTransactions(QStringLiteral("a1"))), count);
    }
    test::session().setToken(std::nullopt);
    EXPECT_EQ(test::await(service().countAccountTransactions(QStringLiteral("a1"))), std::nullopt);
}

TEST_F(TransactionServiceTest, StatementIsNoneOnAnyFailure)
{
    const QJsonObject statement{{"total_income", 50}, {"entries", QJsonArray{}}};
    // The three replies are used up in this order by the three calls below: one good statement,
    // one rejection and one body that is not JSON.
    ctx.server.enqueueJson("GET", "/accounts/a1/statement", 200, statement);
    ctx.server.enqueueJson("GET", "/accounts/a1/statement", 404, QJsonObject{});
    ctx.server.enqueue("GET", "/accounts/a1/statement", notJson());
    const QDate start(2024, 3, 1), end(2024, 3, 31);

    EXPECT_EQ(test::await(service().getAccountStatement("a1", start, end)), statement);
    const RestRequest &r = ctx.server.requests().first();
    EXPECT_EQ(r.queryValue("start_date"), "2024-03-01");
    EXPECT_EQ(r.queryValue("end_date"), "2024-03-31");
    // Both remaining replies end in none without throwing, so a caller learns that there is no
    // statement but not why.
    EXPECT_EQ(test::await(service().getAccountStatement("a1", start, end)), std::nullopt);
    EXPECT_EQ(test::await(service().getAccountStatement("a1", start, end)), std::nullopt);

    test::session().setToken(std::nullopt);
    ctx.server.clearRequests();
    // Without a token the answer is none as well, and the check below shows that nothing was sent,
    // unlike the summary, which is requested even then.
    EXPECT_EQ(test::await(service().getAccountStatement("a1", start, end)), std::nullopt);
    EXPECT_TRUE(ctx.server.requests().isEmpty());
}

TEST_F(TransactionServiceTest, SummaryGoesThroughTheCommonDecoding)
{
    ctx.server.onJson("GET", "/transactions/summary", 200,
                      QJsonObject{{"total_income", 10}, {"total_expense", 4}, {"balance", 6}});
    // Both days are sent as given, so the last day of the period is named itself and not the day
    // after it.
    const QJsonValue reply = test::await(service().getSummary(QDate(2024, 1, 1), QDate(2024, 12, 31)));
    EXPECT_EQ(reply.toObject().value("balance").toInt(), 6);
    EXPECT_EQ(ctx.server.requests().first().queryValue("start_date"), "2024-01-01");
    EXPECT_EQ(ctx.server.requests().first().queryValue("end_date"), "2024-12-31");

    // A rejection is a failure, not an error body taken for zero totals; 401 reaches the hook.
    ctx.server.onJson("GET", "/transactions/summary", 401, QJsonObject{{"detail", "expired"}});
    EXPECT_THROW(test::await(service().getSummary(QDate(2024, 1, 1), QDate(2024, 12, 31))), ApiFailure);
    EXPECT_EQ(unauthorized, 1);
    ctx.server.onJson("GET", "/transactions/summary", 500, QJsonObject{});
    EXPECT_THROW(test::await(service().getSummary(QDate(2024, 1, 1), QDate(2024, 12, 31))), ApiFailure);
    // Still 1 after the 500: only the 401 calls the hook, though both are thrown as ApiFailure.
    EXPECT_EQ(unauthorized, 1);

    // Without a token the request still goes, without authorization.
    test::session().setToken(std::nullopt);
    // Replaces the 500 set above; the request has to succeed here so that its headers can be
    // looked at.
    ctx.server.onJson("GET", "/transactions/summary", 200, QJsonObject{{"balance", 0}});
    ctx.server.clearRequests();
    test::await(service().getSummary(QDate(2024, 1, 1), QDate(2024, 12, 31)));
    EXPECT_EQ(ctx.server.requests().first().header("Authorization"), QByteArray());

    // A body that cannot be decoded is a FormatError and not an ApiFailure, since no status was
    // refused. There is no cached summary to fall back to, as there is for the lists.
    ctx.server.on("GET", "/transactions/summary", notJson());
    EXPECT_THROW(test::await(service().getSummary(QDate(2024, 1, 1), QDate(2024, 12, 31))), FormatError);
}

TEST_F(TransactionServiceTest, ParseSendsTheLineAndWantsAMap)
{
    // Taken in order by the three calls below: an object is returned as it is, an array is valid
    // JSON of the wrong shape and gives FormatError, and a 500 gives ApiFailure.
    ctx.server.enqueueJson("POST", "/ai/parse-transaction", 200, QJsonObject{{"amount", 300}, {"source", "ai"}});
    ctx.server.enqueueJson("POST", "/ai/parse-transaction", 200, QJsonArray{});
    ctx.server.enqueueJson("POST", "/ai/parse-transaction", 500, QJsonObject{});

    EXPECT_EQ(test::await(service().parseTransaction("请张三吃饭300")).value("amount").toInt(), 300);
    EXPECT_EQ(FakeServer::jsonBody(ctx.server.requests().first()), (QJsonObject{{"text", "请张三吃饭300"}}));
    EXPECT_THROW(test::await(service().parseTransaction("x")), FormatError);
    EXPECT_THROW(test::await(service().parseTransaction("x")), ApiFailure);
}

// Needs no fixture, since fmtDate is static and touches neither session nor server. March 5 must
// become 03-05: with fixed widths the texts sort in the same order as the dates.
TEST(TransactionServiceDates, DayTextsArePaddedAndDropTheTime)
{
    EXPECT_EQ(TransactionService::fmtDate(QDate(2024, 3, 5)), "2024-03-05");
    EXPECT_EQ(TransactionService::fmtDate(QDate(2024, 12, 31)), "2024-12-31");
}
