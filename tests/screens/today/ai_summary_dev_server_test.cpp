// The AI review against the development server: what it counts is what the
// user still has.
#include "config/server_config.h"
#include "providers/app_stores.h"
#include "providers/auth_provider.h"
#include "screens/today/ai_summary_screen.h"
#include "services/app_services.h"

#include "support/async_test.h"
#include "support/settle.h"
#include "support/shown_text.h"
#include "support/test_context.h"

#include "dev_server.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

// Not a ScreenFixture: it runs against the development server, not the scripted one.
TEST(AISummaryDevServer, TheDailyReviewCountsOnlyLiveRecords)
{
    TestContext ctx;
    DevServer server;
    // The base URL is read only once start() has returned non-zero, since the address set on the
    // next line has to reach a running server.
    ASSERT_NE(server.start(), 0);
    ASSERT_TRUE(ServerConfig::setBaseUrl(server.baseUrl()));
    const QString userId = server.addUser(QStringLiteral("alice"), QStringLiteral("secret123"));
    // The login has to finish before auth is moved into the stores below. After that move this
    // pointer is null, so the token is checked here.
    auto auth = std::make_unique<AuthProvider>(*ctx.preferences);
    test::await(auth->login(QStringLiteral("alice"), QStringLiteral("secret123")));
    ASSERT_TRUE(auth->token());
    AppStores stores(ctx.services(), *ctx.preferences, std::move(auth));

    // Seven bookings and three tasks, of which two bookings and one task are deleted.
    const auto add = [&](const QString &table, const QJsonObject &fields, bool deleted) {
        // The server assigns the id. A deleted record is added like the others and then switched
        // to inactive, so it still exists in the store.
        const QString id = server.addRecord(userId, table, fields).value("id").toString();
        if (deleted)
            server.store().setRecordActive(table, id, false);
    };
    // With i >= 5, bookings 5 and 6 are deleted and 0 to 4 stay, which makes the five expected
    // below.
    for (int i = 0; i < 7; ++i)
        add(QStringLiteral("transactions"), QJsonObject{{"amount", 10 + i}, {"direction", "expense"}}, i >= 5);
    add(QStringLiteral("tasks"), QJsonObject{{"title", "写周报"}, {"status", "completed"}}, false);
    add(QStringLiteral("tasks"), QJsonObject{{"title", "买菜"}, {"status", "pending"}}, false);
    // This deleted task is also completed, so counting it would give 3 tasks with 2 completed
    // instead of 2 with 1.
    add(QStringLiteral("tasks"), QJsonObject{{"title", "旧任务"}, {"status", "completed"}}, true);

    QWidget window;
    window.resize(800, 900);
    auto *screen = new AISummaryScreen(stores, &window);
    screen->resize(window.size());
    window.show();
    auto *generate = screen->findChild<QPushButton *>(QStringLiteral("aiGenerate"));
    ASSERT_NE(generate, nullptr);
    generate->click();
    // The aiContent label is missing until a review is shown, so its appearance marks the end of
    // the request.
    ASSERT_TRUE(
        test::spinUntil([&] { return screen->findChild<QLabel *>(QStringLiteral("aiContent")) != nullptr; }, 10000));
    EXPECT_EQ(test::shownText(screen->findChild<QLabel *>(QStringLiteral("aiContent"))),
              QStringLiteral("今日回顾：共有 2 个任务，其中已完成 1 个；记账 5 笔。"));
}
