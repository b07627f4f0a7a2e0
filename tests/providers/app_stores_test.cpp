/*
 * Drives the real stores, database and auth provider against a fake server to show that two users
 * of one machine stay apart. The fixture fills the cache for both users and leaves each with one
 * unsent edit; the tests then sign in, load, sign out or delete an account and look at the lists
 * shown, the requests sent and the raw tables. Several tests hold a server reply back, change the
 * user and then release it, which checks that work begun for one user does not land in the next
 * one's session.
 */
#include "providers/app_stores.h"
#include "providers/auth_provider.h"
#include "providers/onboarding_provider.h"
#include "providers/person_provider.h"
#include "providers/task_provider.h"
#include "providers/transaction_provider.h"
#include "services/app_services.h"
#include "services/local_database.h"
#include "services/onboarding_service.h"
#include "services/person_values.h"
#include "services/preferences.h"
#include "services/sqlite_connection.h"
#include "services/sync_manager.h"
#include "services/task_values.h"
#include "services/transaction_values.h"

#include "support/async_test.h"
#include "support/held_reply.h"
#include "support/record_ids.h"
#include "support/settle.h"
#include "support/table_dump.h"
#include "support/test_context.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <ostream>

namespace {

// One user's records as the server and the cache hold them; each id ends in the user's id.
QJsonObject personOf(const QString &user)
{
    // The name carries the user's id as well, so the account deletion test can look for 联系人u1 in
    // the raw bytes of the database log.
    return {{"id", "p-" + user}, {"user_id", user}, {"name", "联系人" + user}, {"is_active", 1}};
}
QJsonObject taskOf(const QString &user)
{
    return {{"id", "t-" + user}, {"user_id", user}, {"title", "任务" + user}, {"status", "pending"}, {"is_active", 1}};
}
QJsonObject transactionOf(const QString &user)
{
    return {{"id", "x-" + user}, {"user_id", user},      {"direction", "expense"}, {"type", "daily"},
            {"amount", 12.5},    {"date", "2026-12-01"}, {"is_active", 1}};
}
QJsonObject accountOf(const QString &user)
{
    return {{"id", "a-" + user}, {"user_id", user}, {"name", "钱包" + user}, {"is_active", 1}};
}
QString tokenOf(const QString &user)
{
    return "tok-" + user;
}
// The guide's progress keys of every user in `preferences`.
QStringList onboardingKeys(const Preferences &preferences)
{
    // The filter matches a substring and takes no user id, so a count over the result covers every
    // user's progress.
    return preferences.keys().filter(QStringLiteral("onboarding_"));
}
QStringList onboardingKeysOf(const QString &user)
{
    return {OnboardingService::doneKey(user), OnboardingService::identityKey(user), OnboardingService::stepKey(user)};
}
QStringList pushedIds(const RestRequest &push)
{
    // Keeps the order of the request body. A body without a records array gives an empty list,
    // which then fails the comparison in the test.
    QStringList ids;
    for (const QJsonValue &record : FakeServer::jsonBody(push).value("records").toArray())
        ids.append(record.toObject().value("id").toString());
    return ids;
}

// A new task and a new expense, as the forms make them.
NewTask newTask()
{
    NewTask task;
    task.title = QStringLiteral("新任务");
    return task;
}
TransactionFields spending()
{
    TransactionFields spent;
    spent.amount = 3;
    spent.direction = QStringLiteral("expense");
    spent.type = QStringLiteral("daily");
    // No zone is given, so this is noon in the machine's local time.
    spent.date = QDateTime(QDate(2026, 12, 1), QTime(12, 0));
    return spent;
}

// Two users of this machine, "u1" and "u2": each has a person, a task and a
// transaction in the cache, and an offline edit of the person waiting for its push.
class TwoUsersFixture : public testing::Test {
protected:
    TwoUsersFixture()
    {
        LocalDatabase &db = ctx.database();
        for (const QString &user : {QStringLiteral("u1"), QStringLiteral("u2")}) {
            db.cachePersons({personOf(user)});
            db.cacheTasks({taskOf(user)});
            db.cacheTransactions({transactionOf(user)});
            db.cacheAccounts({accountOf(user)});
            // Both users get a waiting edit, so a push that ignored the signed-in user would carry
            // two records where the tests expect one.
            db.markRecordSyncNeeded(QStringLiteral("persons"), "p-" + user);
        }
        // This category belongs to "system" and to neither user, so it has to survive when u1's
        // account is deleted.
        db.cacheTransactionCategories({{{"id", "c-system"},
                                        {"user_id", "system"},
                                        {"name", "餐饮"},
                                        {"direction", "expense"},
                                        {"is_active", 1}}});
        ctx.server.onJson("POST", "/sync/push", 200, QJsonObject{{"pushed", 1}, {"conflicts", 0}});
        auto made = std::make_unique<AuthProvider>(*ctx.preferences);
        // AppStores takes over the provider below, so the raw pointer is fetched before the move.
        // It may be used as long as stores exists.
        auth = made.get();
        stores = std::make_unique<AppStores>(ctx.services(), *ctx.preferences, std::move(made));
    }
    // A destructor's body runs before its members go, so work still under way is settled while
    // stores and ctx exist.
    ~TwoUsersFixture() override { EXPECT_TRUE(test::settle()); }

    // Online: a password sign-in. Offline: the sign-in this device kept, restored
    // while the server cannot answer.
    void signIn(const QString &user, bool online)
    {
        const QJsonObject account{{"id", user}, {"username", "name-" + user}};
        if (online) {
            ctx.server.enqueueJson("POST", "/auth/login", 200,
                                   QJsonObject{{"token", tokenOf(user)}, {"user", account}});
            test::await(auth->login("name-" + user, QStringLiteral("secret1")));
        } else {
            // A restore reads from two places: the token from the secret store and the user, as
            // compact JSON, from the preferences. Both are written here so that loadToken can name
            // the user without an answer from the server.
            ctx.secrets->put(AuthProvider::tokenKey, tokenOf(user));
            ctx.preferences->setString(AuthProvider::userKey,
                                       QString::fromUtf8(QJsonDocument(account).toJson(QJsonDocument::Compact)));
            test::await(auth->loadToken());
        }
        ASSERT_EQ(auth->userId(), user);
    }
    // Online, the server answers with the user's own records; offline, it answers none.
    void serveListsOf(const QString &user, bool online)
    {
        // The status alone makes the difference. With 503 the stores have to fall back on the rows
        // the fixture cached, and those have the same ids as the ones the server would have sent.
        const int status = online ? 200 : 503;
        ctx.server.onJson("GET", "/auth/me", status, QJsonObject{{"id", user}, {"username", "name-" + user}});
        ctx.server.onJson("GET", "/persons/", status, QJsonObject{{"items", QJsonArray{personOf(user)}}});
        ctx.server.onJson("GET", "/tasks/", status, QJsonArray{taskOf(user)});
        ctx.server.onJson("GET", "/transactions/", status, QJsonArray{transactionOf(user)});
        ctx.server.onJson("GET", "/accounts/", status, QJsonArray{accountOf(user)});
    }
    // The reloads the tabs run for the signed-in user.
    void loadLists()
    {
        // Awaited one after another, so every list is finished when the caller looks at shownIds.
        test::await(stores->persons().loadPersons(true));
        test::await(stores->tasks().loadTasks());
        test::await(stores->transactions().loadTransactions());
        test::await(stores->transactions().loadAccounts());
    }
    QStringList shownIds()
    {
        // The order is person, task, transaction, account, the same as in idsOfUser, because the
        // tests compare lists and not sets. For u1 that is p-u1, t-u1, x-u1, a-u1. Categories are
        // left out and checked separately where they matter.
        return test::idsOf(stores->persons().persons()) + test::idsOf(stores->tasks().tasks())
            + test::idsOf(stores->transactions().transactions()) + test::idsOf(stores->transactions().accounts());
    }
    static QStringList idsOfUser(const QString &user) { return {"p-" + user, "t-" + user, "x-" + user, "a-" + user}; }

    // Members are destroyed in reverse order, so stores goes before ctx, whose services and
    // preferences it was built on.
    TestContext ctx;
    AuthProvider *auth = nullptr;
    std::unique_ptr<AppStores> stores;
};

struct UserSwitch {
    const char *first;
    const char *second;
    bool online;  // how the second user signs in and reads
};

// gtest would otherwise print the struct's bytes, padding included.
void PrintTo(const UserSwitch &s, std::ostream *out)
{
    *out << s.first << " then " << s.second << (s.online ? " online" : " offline");
}

// The base is an ordinary gtest fixture, so the same setup serves the TEST_F cases and, with the
// parameter interface added here, the TEST_P ones.
class UserSwitchTest : public TwoUsersFixture, public testing::WithParamInterface<UserSwitch> {};

INSTANTIATE_TEST_SUITE_P(BothOrders, UserSwitchTest,
                         testing::Values(UserSwitch{"u1", "u2", true}, UserSwitch{"u1", "u2", false},
                                         UserSwitch{"u2", "u1", true}, UserSwitch{"u2", "u1", false}),
                         [](const testing::TestParamInfo<UserSwitch> &info) {
    // gtest accepts letters, digits and underscores in these names and wants each one unique. The
    // first entry becomes u1Thenu2Online.
    return std::string(info.param.first) + "Then" + info.param.second + (info.param.online ? "Online" : "Offline");
});

}  // namespace

TEST_P(UserSwitchTest, TheNextUserSeesAndPushesOnlyTheirOwnRows)
{
    const QString first = QString::fromLatin1(GetParam().first);
    const QString second = QString::fromLatin1(GetParam().second);
    signIn(first, true);
    serveListsOf(first, true);
    loadLists();
    EXPECT_EQ(shownIds(), idsOfUser(first));

    test::await(auth->logout());
    // Signing out empties the lists at once, without waiting for the next user's reload.
    EXPECT_EQ(shownIds(), QStringList());

    // Set before the sign-in because an offline restore asks "/auth/me" itself and must already
    // meet the 503.
    serveListsOf(second, GetParam().online);
    signIn(second, GetParam().online);
    // A sign-in alone brings no rows. Anything seen here would be left over from the first user.
    EXPECT_EQ(shownIds(), QStringList());
    loadLists();
    EXPECT_EQ(shownIds(), idsOfUser(second));

    // With the connection back, the push carries the second user's edit alone,
    // under their token; the first user's edit waits for their own sign-in.
    ctx.server.clearRequests();
    test::await(ctx.services().sync().pushToCloud());
    const QList<RestRequest> pushes = ctx.server.requestsTo("POST", "/sync/push");
    // The push route kept its 200 from the fixture even in the offline cases, so the push goes
    // through and exactly one request is expected.
    ASSERT_EQ(pushes.size(), 1);
    EXPECT_EQ(pushes[0].header("Authorization"), "Bearer " + tokenOf(second).toUtf8());
    EXPECT_EQ(pushedIds(pushes[0]), QStringList{"p-" + second});
    // The first user's edit is still marked as pending in the database; it was neither sent nor
    // dropped.
    EXPECT_EQ(test::idsOf(ctx.database().getPendingSync(first, QStringLiteral("persons"))), QStringList{"p-" + first});
}

TEST_F(TwoUsersFixture, ASyncUnderWayWhenTheUserChangesPushesOnlyTheNextUsersRows)
{
    signIn(QStringLiteral("u1"), true);
    // Holding the pull stops the sync midway, after it began for u1 and before it has pushed
    // anything.
    HeldReply pull;
    ctx.server.on("POST", "/sync/pull", pull.reply());
    QCoro::Task<SyncResult> running = ctx.services().sync().sync();
    ASSERT_TRUE(test::spinUntil([&] { return pull.waiting() == 1; }));

    test::await(auth->logout());
    signIn(QStringLiteral("u2"), true);
    // Replaces the held route before the release, so that a further pull by the resumed sync gets
    // its answer at once and does not wait forever.
    ctx.server.onJson("POST", "/sync/pull", 200, QJsonObject{{"records", QJsonArray()}, {"has_more", false}});
    pull.release(200, QJsonObject{{"records", QJsonArray()}, {"has_more", false}});
    test::await(std::move(running));

    const QList<RestRequest> pushes = ctx.server.requestsTo("POST", "/sync/push");
    ASSERT_EQ(pushes.size(), 1);
    // The sync began under u1, yet token and records both belong to u2: the push has to go by the
    // user signed in when it is sent, not by the one who started the sync.
    EXPECT_EQ(pushes[0].header("Authorization"), QByteArray("Bearer tok-u2"));
    EXPECT_EQ(pushedIds(pushes[0]), QStringList{"p-u2"});
}

TEST_F(TwoUsersFixture, AnAdditionAnsweredAfterSignOutStaysOutOfTheStores)
{
    signIn(QStringLiteral("u1"), true);
    HeldReply held;
    // One HeldReply serves all five routes, so its waiting count is the sum over them.
    for (const QString &path : {QStringLiteral("/persons/"), QStringLiteral("/tasks/"), QStringLiteral("/transactions/"),
                               QStringLiteral("/accounts/"), QStringLiteral("/transaction-categories/")})
        ctx.server.on("POST", path, held.reply());
    NewPerson person;
    person.name = QStringLiteral("新朋友");
    // Named locals last until the awaits further down, while a temporary would end with the
    // statement that starts the coroutine.
    const NewTask task = newTask();
    const TransactionFields spent = spending();
    // The five coroutines are started without being awaited, so their requests are open at the
    // same time.
    QCoro::Task<std::optional<Person>> addingPerson = stores->persons().addPerson(person);
    QCoro::Task<bool> addingTask = stores->tasks().addTask(task);
    QCoro::Task<bool> addingMoney = stores->transactions().createTransaction(spent);
    QCoro::Task<std::optional<Account>> addingAccount =
        stores->transactions().createAccount(QStringLiteral("cash"), QStringLiteral("钱包"), std::nullopt);
    QCoro::Task<std::optional<TransactionCategory>> addingCategory =
        stores->transactions().createTransactionCategory(QStringLiteral("零食"), QStringLiteral("expense"));
    // All five requests must have reached the server before the sign-out, or some would not be
    // caught between question and answer.
    ASSERT_TRUE(test::spinUntil([&] { return held.waiting() == 5; }));

    test::await(auth->logout());
    // One body has to do for five kinds of record, so it holds the fields of each: name for the
    // person, account and category, title for the task, and amount, type and date for the
    // transaction.
    held.release(200,
                 QJsonObject{{"id", "new-u1"},
                             {"user_id", "u1"},
                             {"name", "新朋友"},
                             {"title", "新任务"},
                             {"direction", "expense"},
                             {"type", "daily"},
                             {"amount", 3},
                             {"date", "2026-12-01"}});
    // Awaiting each task lets the code after its reply run to the end; a check before that could
    // pass just because nothing had been added yet.
    test::await(std::move(addingPerson));
    test::await(std::move(addingTask));
    test::await(std::move(addingMoney));
    test::await(std::move(addingAccount));
    test::await(std::move(addingCategory));
    EXPECT_EQ(shownIds(), QStringList());
    // shownIds does not include categories, so they need a check of their own.
    EXPECT_EQ(test::idsOf(stores->transactions().categories()), QStringList());
}

TEST_F(TwoUsersFixture, ACreateWithNoOneSignedInIsRefusedAndKeepsNothing)
{
    // Each way ends with no user id, but for a different reason. They run in this order on one
    // fixture, so the second starts from the signed-out state the first one left.
    const struct {
        const char *what;
        std::function<void()> leave;
    } cases[] =
        {
            {"signed out",
             [this] {
        signIn(QStringLiteral("u1"), true);
        test::await(auth->logout());
             }},
            // A stored token whose user the server has not named yet.
            {"a token without a user",
             [this] {
        ctx.secrets->put(AuthProvider::tokenKey, tokenOf(QStringLiteral("u1")));
        ctx.preferences->remove(AuthProvider::userKey);
        ctx.server.onJson("GET", "/auth/me", 503, QJsonObject{});
        test::await(auth->loadToken());
        // The token is there, so the refusal below comes from the missing user and not from a
        // missing token.
        ASSERT_TRUE(auth->hasToken());
             }},
      };
    const QString cache = ctx.cachePath;
    // Taken before the first case and compared after each, so a row written by a refused create
    // shows up even if no store lists it.
    const QStringList tasksBefore = test::dumpTable(cache, QStringLiteral("tasks"));
    const QStringList moneyBefore = test::dumpTable(cache, QStringLiteral("transactions"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        c.leave();
        // An ASSERT inside a lambda returns from that lambda alone, so the precondition is checked
        // here as well, where a failure ends the test.
        ASSERT_FALSE(auth->userId());
        // The server would accept both creates. A request sent in spite of the missing user would
        // therefore succeed and be noticed, not hidden behind a server error.
        ctx.server.onJson("POST", "/tasks/", 201, taskOf(QStringLiteral("u1")));
        ctx.server.onJson("POST", "/transactions/", 201, transactionOf(QStringLiteral("u1")));
        ctx.server.clearRequests();
        EXPECT_FALSE(test::await(stores->tasks().addTask(newTask())));
        // The stores refuse before anything is sent, so this text is their own and not a server's
        // detail.
        EXPECT_EQ(stores->tasks().error(), QStringLiteral("未登录"));
        EXPECT_FALSE(test::await(stores->transactions().createTransaction(spending())));
        EXPECT_EQ(stores->transactions().error(), QStringLiteral("未登录"));

        EXPECT_EQ(shownIds(), QStringList());
        EXPECT_TRUE(ctx.server.requestsTo("POST", "/tasks/").isEmpty());
        EXPECT_TRUE(ctx.server.requestsTo("POST", "/transactions/").isEmpty());
        EXPECT_EQ(test::dumpTable(cache, QStringLiteral("tasks")), tasksBefore);
        EXPECT_EQ(test::dumpTable(cache, QStringLiteral("transactions")), moneyBefore);
    }
}

TEST_F(TwoUsersFixture, ADeletedAccountLeavesTheMachine)
{
    signIn(QStringLiteral("u1"), true);
    serveListsOf(QStringLiteral("u1"), true);
    loadLists();
    test::await(auth->saveRememberedCredentials(QStringLiteral("name-u1"), QStringLiteral("secret1")));
    {
        // Writes through a connection of its own to the same database file; the block ends it
        // before the database is used again.
        SqliteConnection log;
        log.open(ctx.cachePath);
        // These rows name no user. Only the record id tells whose they are, so the deletion has to
        // find u1's entry through p-u1.
        log.exec(QStringLiteral("INSERT INTO sync_log (sync_id, table_name, record_id, operation) VALUES "
                                "('s1', 'persons', 'p-u1', 'update'), ('s2', 'persons', 'p-u2', 'update')"));
    }
    ctx.database().keepPullCursor(QStringLiteral("u1"), QStringLiteral("tasks"), QStringLiteral("cursor-u1"));
    ctx.database().keepPullCursor(QStringLiteral("u2"), QStringLiteral("tasks"), QStringLiteral("cursor-u2"));
    // The guide's progress of the signed-in user, of the other one, and of one whose id starts alike.
    test::await(stores->onboarding().setIdentity(QStringLiteral("student")));
    // u1's progress goes through the store of the signed-in user. The other two users cannot be
    // reached that way, so their keys are written straight into the preferences below.
    test::await(stores->onboarding().setSavedStep(2));
    test::await(stores->onboarding().setDone(true));
    // "u10" begins with "u1", so a deletion that matched keys by prefix would take its progress as
    // well.
    for (const QString &user : {QStringLiteral("u2"), QStringLiteral("u10")}) {
        ctx.preferences->setString(OnboardingService::identityKey(user), QStringLiteral("worker"));
        ctx.preferences->setInt(OnboardingService::stepKey(user), 1);
        ctx.preferences->setBool(OnboardingService::doneKey(user), true);
    }
    QStringList others = onboardingKeysOf(QStringLiteral("u2")) + onboardingKeysOf(QStringLiteral("u10"));
    // Sorted to match the order in which the preferences return their keys.
    others.sort();
    // Three users with three keys each make 9; the deletion must leave the 6 in others.
    ASSERT_EQ(onboardingKeys(*ctx.preferences).size(), 9);

    ctx.server.enqueue("DELETE", "/auth/me", RestReply::empty(204));
    ASSERT_TRUE(test::await(auth->deleteAccount()));

    // Told before the caller hears of it: the sign-in page that follows finds nothing.
    EXPECT_FALSE(ctx.preferences->contains(AuthProvider::rememberUsernameKey));
    EXPECT_FALSE(ctx.secrets->stored(AuthProvider::rememberPasswordKey));
    EXPECT_FALSE(test::await(auth->getRememberedCredentials()));
    EXPECT_EQ(shownIds(), QStringList());
    EXPECT_EQ(onboardingKeys(*ctx.preferences), others);
    // A second Preferences object reads the file again, which shows that the keys are gone from
    // disk and not just from memory.
    EXPECT_EQ(onboardingKeys(Preferences(ctx.preferences->path())), others);
    for (const QString &table : {QStringLiteral("persons"), QStringLiteral("tasks"), QStringLiteral("transactions"),
                                QStringLiteral("accounts"), QStringLiteral("transaction_categories")}) {
        const QString rows = test::dumpTable(ctx.cachePath, table).join(QLatin1Char('\n'));
        // The quotes make this match a whole value: 'u1' is found in the user_id column, but not
        // inside 'p-u1' or 'u10'.
        EXPECT_FALSE(rows.contains("'u1'")) << table.toStdString();
        // The other user's rows must remain in every table but the categories, where the fixture
        // stored just the system row.
        EXPECT_EQ(rows.contains("'u2'"), table != QLatin1String("transaction_categories")) << table.toStdString();
    }
    EXPECT_TRUE(test::dumpTable(ctx.cachePath, QStringLiteral("transaction_categories")).join(' ').contains("system"));
    const QString log = test::dumpTable(ctx.cachePath, QStringLiteral("sync_log")).join(QLatin1Char('\n'));
    EXPECT_FALSE(log.contains("p-u1"));
    EXPECT_TRUE(log.contains("p-u2"));
    EXPECT_EQ(ctx.database().pullCursor(QStringLiteral("u1"), QStringLiteral("tasks")), std::nullopt);
    EXPECT_EQ(ctx.database().pullCursor(QStringLiteral("u2"), QStringLiteral("tasks")), "cursor-u2");
    // Nor does a copy of its rows wait in the write-ahead log for a checkpoint.
    QFile wal(ctx.cachePath + QStringLiteral("-wal"));
    // SQLite keeps this file beside the database in write-ahead mode. It has to be there and open,
    // or the search below would have nothing to look through.
    ASSERT_TRUE(wal.open(QIODevice::ReadOnly));
    // The search is over raw bytes, so the name is turned into UTF-8, the form in which it stands
    // in the file.
    EXPECT_FALSE(wal.readAll().contains(QStringLiteral("联系人u1").toUtf8()));

    // A reply that was on its way writes nothing of the deleted account.
    ctx.database().cachePersons({personOf(QStringLiteral("u1"))});
    // The write above names a deleted user and must be dropped by the database itself, since no
    // store stands in between here.
    EXPECT_TRUE(ctx.database().getCachedPersons(QStringLiteral("u1")).isEmpty());
    EXPECT_EQ(ctx.database().getCachedPersons(QStringLiteral("u2")).size(), 1);
}
