/*
 * Asks the dev server for the app version through UpdateService, with no sign-in before it. The
 * server's own answer must offer no update; a scripted reply with a higher version and force set
 * must then turn the same check into a forced update.
 */
#include "config/server_config.h"
#include "services/update_service.h"

#include "support/async_test.h"

#include "dev_server.h"

#include <gtest/gtest.h>

TEST(DevServerAppApi, OffersTheRunningVersionWithoutSignIn)
{
    DevServer server;
    ASSERT_NE(server.start(), 0);
    ASSERT_TRUE(ServerConfig::setBaseUrl(server.baseUrl()));
    UpdateService checks;
    const std::optional<UpdateInfo> info = test::await(checks.check());
    ASSERT_TRUE(info);
    EXPECT_EQ(info->latest, QStringLiteral("0.6.8"));
    EXPECT_EQ(info->min, QStringLiteral("0.0.0"));
    EXPECT_FALSE(info->hasUpdate());
    EXPECT_FALSE(info->isForced());
    EXPECT_FALSE(info->urlFor());

    server.script("GET", "/app/version", RestReply::json(200, R"({"latest":"0.7.0","force":true})"), 1);
    const std::optional<UpdateInfo> scripted = test::await(checks.check());
    ASSERT_TRUE(scripted);
    EXPECT_TRUE(scripted->hasUpdate());
    EXPECT_TRUE(scripted->isForced());
}
