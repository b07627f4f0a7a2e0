#include "services/session.h"

#include "providers/auth_provider.h"
#include "services/app_services.h"
#include "services/person_service.h"

#include "support/async_test.h"
#include "support/test_context.h"
#include "support/test_session.h"

#include <gtest/gtest.h>

#include <QJsonArray>

#include <memory>

TEST(SessionTest, TheNewestLiveSessionIsCurrent)
{
    test::session().clear();
    EXPECT_EQ(&Session::current(), &test::session());
    auto first = std::make_unique<Session>(QStringLiteral("a"), QStringLiteral("u1"));
    {
        Session second(QStringLiteral("b"));
        EXPECT_EQ(Session::current().token(), QStringLiteral("b"));
        EXPECT_FALSE(Session::current().userId());
        // One that goes out of turn leaves the newest current.
        first.reset();
        EXPECT_EQ(Session::current().token(), QStringLiteral("b"));
    }
    EXPECT_EQ(&Session::current(), &test::session());
    EXPECT_FALSE(Session::current().hasToken());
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
    test::await(persons.getPersons(1, 50, QStringLiteral("u7")));
    ASSERT_EQ(ctx.server.requests().size(), 1);
    EXPECT_EQ(ctx.server.requests().first().header("Authorization"), QByteArray("Bearer tok-7"));

    test::await(auth->logout());
    EXPECT_FALSE(Session::current().token());
    EXPECT_FALSE(Session::current().userId());
    ctx.server.clearRequests();
    test::await(persons.getPersons(1, 50, QStringLiteral("u7")));
    // Signed out the list comes from the cache: nothing goes out with the old token.
    for (const RestRequest &r : ctx.server.requests())
        EXPECT_TRUE(r.header("Authorization").isEmpty());
}
