/*
 * Checks that stores can be destroyed while one of their requests is still waiting for its reply.
 * Each test hands a new store and one call on it to a shared helper, which points the app at a
 * server that holds replies, waits for the request to arrive, destroys the store and then closes
 * the server. The coroutine has to run to its end with its store gone. The people, task, money and
 * sign-in stores go through the same steps.
 */
#include "config/server_config.h"
#include "providers/auth_provider.h"
#include "providers/person_provider.h"
#include "providers/task_provider.h"
#include "providers/transaction_provider.h"
#include "services/app_services.h"
#include "services/person_service.h"
#include "services/task_service.h"
#include "services/transaction_service.h"

#include "support/async_test.h"
#include "support/test_context.h"
#include "support/test_session.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Longer than any test runs: the reply comes only when its server closes.
constexpr int kHeldForever = 24 * 60 * 60 * 1000;

class StoreLifetimeTest : public testing::Test {
protected:
    StoreLifetimeTest()
    {
        test::session().setToken(QStringLiteral("tok"));
        test::session().setUserId(QStringLiteral("u1"));
    }

    // Starts `call` on the store against a server that holds every reply, destroys
    // the store while the request waits, then closes the server so that the
    // request ends and the store's coroutine resumes without its store.
    template <typename Store>
    void destroyWhileInFlight(std::unique_ptr<Store> store, std::function<QCoro::Task<void>(Store &)> call)
    {
        // This server stands in for the context's own during one call, and closing it is what ends
        // the held request.
        auto holding = std::make_unique<FakeServer>();
        RestReply held = RestReply::json(200, "{}");
        held.delayMs = kHeldForever;
        for (const QByteArray method : {"GET", "POST", "PATCH", "DELETE"})
            holding->on(method, QStringLiteral("/*"), held);
        ASSERT_TRUE(ServerConfig::setBaseUrl(holding->baseUrl()));

        bool finished = false;
        // The callable is taken by value, so it lives in the coroutine's frame until the request
        // ends. `done` points at a local of the helper, which spins until it is set.
        auto run = [](Store *target, std::function<QCoro::Task<void>(Store &)> start, bool *done) -> QCoro::Task<void> {
            try {
                co_await start(*target);
            } catch (...) {
                // The closed connection may reach the caller as a failure.
            }
            *done = true;
        };
        // A QCoro task starts at once and runs to its first suspension before this returns.
        QCoro::Task<void> running = run(store.get(), call, &finished);
        // Seeing the request at the server proves that the call is truly in flight; the next check
        // shows that it is still suspended there.
        ASSERT_TRUE(test::spinUntil([&] { return !holding->requests().isEmpty(); }));
        ASSERT_FALSE(finished);

        // The store must go first. Were the server closed before it, the coroutine could resume
        // with its store still alive, and the case under test would not arise.
        store.reset();
        holding.reset();
        EXPECT_TRUE(test::spinUntil([&] { return finished; }));
        // The held server is gone, so the address goes back to the context's server for whatever
        // runs next.
        ASSERT_TRUE(ServerConfig::setBaseUrl(ctx.server.baseUrl()));
    }

    TestContext ctx;
};

}  // namespace

// A page load, a search and an add each get a store of their own, because the helper destroys the
// one it is given.
TEST_F(StoreLifetimeTest, APeopleStoreGoesWhileItsPageLoads)
{
    PersonService &people = ctx.services().persons();
    destroyWhileInFlight<PersonProvider>(std::make_unique<PersonProvider>(people),
                                         [](PersonProvider &store) { return store.loadPersons(true); });
    destroyWhileInFlight<PersonProvider>(std::make_unique<PersonProvider>(people), [](PersonProvider &store) {
        return store.searchPersons(QStringLiteral("张"));
    });
    destroyWhileInFlight<PersonProvider>(std::make_unique<PersonProvider>(people),
                                         [](PersonProvider &store) -> QCoro::Task<void> {
                                             // addPerson() yields a result, while the helper takes
                                             // a call that yields nothing; this wrapping coroutine
                                             // awaits the result and drops it.
                                             NewPerson fields;
                                             fields.name = QStringLiteral("张三");
                                             const auto added = co_await store.addPerson(fields);
                                             Q_UNUSED(added)
                                         });
}

TEST_F(StoreLifetimeTest, ATaskStoreGoesWhileItsRequestRuns)
{
    TaskService &tasks = ctx.services().tasks();
    destroyWhileInFlight<TaskProvider>(std::make_unique<TaskProvider>(tasks),
                                       [](TaskProvider &store) { return store.loadTasks(); });
    destroyWhileInFlight<TaskProvider>(std::make_unique<TaskProvider>(tasks),
                                       [](TaskProvider &store) -> QCoro::Task<void> {
                                           NewTask task;
                                           task.title = QStringLiteral("买菜");
                                           const bool added = co_await store.addTask(task);
                                           Q_UNUSED(added)
                                       });
}

TEST_F(StoreLifetimeTest, AMoneyStoreGoesWhileItsRequestRuns)
{
    TransactionService &money = ctx.services().transactions();
    destroyWhileInFlight<TransactionProvider>(std::make_unique<TransactionProvider>(money),
                                              [](TransactionProvider &store) { return store.loadTransactions(); });
    destroyWhileInFlight<TransactionProvider>(std::make_unique<TransactionProvider>(money),
                                              [](TransactionProvider &store) { return store.loadAccounts(); });
    destroyWhileInFlight<TransactionProvider>(
        std::make_unique<TransactionProvider>(money), [](TransactionProvider &store) -> QCoro::Task<void> {
            const std::optional<Account> created =
                co_await store.createAccount(QStringLiteral("cash"), QStringLiteral("现金"), std::nullopt);
            Q_UNUSED(created)
        });
}

TEST_F(StoreLifetimeTest, TheSignInStateGoesWhileItsRequestRuns)
{
    // Only the closed connection may end the sign-in.
    const int signInTimeoutMs = AuthProvider::signInTimeoutMs;
    // The timeout is static, so it holds for both stores made below; with it this long, it cannot
    // end the request before the server closes.
    AuthProvider::signInTimeoutMs = kHeldForever;
    destroyWhileInFlight<AuthProvider>(std::make_unique<AuthProvider>(*ctx.preferences), [](AuthProvider &store) {
        return store.login(QStringLiteral("moss"), QStringLiteral("secret1"));
    });
    destroyWhileInFlight<AuthProvider>(std::make_unique<AuthProvider>(*ctx.preferences), [](AuthProvider &store) {
        return store.loginByPhone(QStringLiteral("13800000000"), QStringLiteral("123456"));
    });
    // Put back because the static value would otherwise carry over into later tests of the same
    // process.
    AuthProvider::signInTimeoutMs = signInTimeoutMs;
}
