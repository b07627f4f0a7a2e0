/*
 * Pins down how an update answer from the server becomes an UpdateInfo, and what the update check
 * returns when no usable answer comes. The parsing tests feed JSON literals straight to
 * UpdateInfo::fromJson() and compare hasUpdate(), isForced(), urlFor() and sizeFor() with tables
 * of expected values. The service tests point the process-wide ServerConfig at a FakeServer,
 * script its replies to GET /app/version and run check() to its end through test::await(). A reply
 * that can be read gives an UpdateInfo; other replies, timeouts and connection failures give an
 * empty optional instead of an exception.
 */
#include "config/app_version.h"
#include "config/server_config.h"
#include "models/update_info.h"
#include "services/update_service.h"

#include "support/async_test.h"
#include "support/fake_server.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

namespace {

// Text that does not parse, or is not an object, gives an empty object here, so a typo in a
// literal shows up as a case judged on the defaults and not as a parse error.
QJsonObject object(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

}  // namespace

// The tables below are built around this number: with 0.6.9 as the app's own version, the rows
// that offer "0.6.9" would no longer count as updates. Raising the version means going through
// those rows too.
TEST(AppVersion, IsTheProjectVersion)
{
    EXPECT_EQ(appVersion, QStringLiteral("0.6.8"));
}

TEST(UpdateInfoFromJson, DefaultsForMissingNullAndOddValues)
{
    const UpdateInfo empty = UpdateInfo::fromJson({});
    EXPECT_EQ(empty.latest, QStringLiteral("0.0.0"));
    EXPECT_EQ(empty.min, QStringLiteral("0.0.0"));
    EXPECT_FALSE(empty.force);
    EXPECT_EQ(empty.notes, QString());
    EXPECT_TRUE(empty.urls.isEmpty());
    EXPECT_TRUE(empty.sizes.isEmpty());
    // The default "0.0.0" ranks below the app's version, so an empty answer neither offers nor
    // forces an update.
    EXPECT_FALSE(empty.hasUpdate());
    EXPECT_FALSE(empty.isForced());

    // An explicit null reads the same as a missing key, not as the text "null".
    const UpdateInfo nulls =
        UpdateInfo::fromJson(object(R"({"latest":null,"min":null,"force":null,"notes":null,"url":null,"size":null})"));
    EXPECT_EQ(nulls.latest, QStringLiteral("0.0.0"));
    EXPECT_EQ(nulls.min, QStringLiteral("0.0.0"));
    EXPECT_EQ(nulls.notes, QString());

    // Text forms, kept as sent (no trimming).
    const UpdateInfo odd = UpdateInfo::fromJson(object(R"({"latest":1,"notes":" 修复 ","url":["x"]})"));
    // The number 1 becomes the text "1", which ranks above 0.6.8 and so counts as an update
    // further down.
    EXPECT_EQ(odd.latest, QStringLiteral("1"));
    EXPECT_EQ(odd.notes, QStringLiteral(" 修复 "));
    // An array where an object of platform keys is expected gives no URLs and leaves the other
    // fields readable.
    EXPECT_TRUE(odd.urls.isEmpty());
    EXPECT_TRUE(odd.hasUpdate());
}

TEST(UpdateInfoFromJson, UpdateAndForcedByVersionAndFlag)
{
    struct Case {
        const char *json;
        bool hasUpdate;
        bool isForced;
    };
    // Versions compare number by number, not as text: "0.6.10" is newer than "0.6.8" though it
    // sorts before it. A trailing ".0", "-rc1" or "+7" makes no difference. An update is forced by
    // a min above the app's version (0.6.9 over 0.6.8, but not an equal 0.6.8) or by a literal
    // true; "true" as text and 1 do not count. The flag works apart from latest, so 0.6.8 with
    // force set is forced without being an update.
    const Case cases[] = {
        {R"({"latest":"0.6.8"})", false, false},
        {R"({"latest":"0.6.8.0"})", false, false},
        {R"({"latest":"0.6.8-rc1"})", false, false},
        {R"({"latest":"0.6.8+7"})", false, false},
        {R"({"latest":"0.6.9"})", true, false},
        {R"({"latest":"0.6.10"})", true, false},
        {R"({"latest":"0.7"})", true, false},
        {R"({"latest":"1.0.0"})", true, false},
        {R"({"latest":"0.6.9","min":"0.6.9"})", true, true},
        {R"({"latest":"0.6.9","min":"0.6.8"})", true, false},
        {R"({"latest":"0.6.9","force":"true"})", true, false},
        {R"({"latest":"0.6.9","force":1})", true, false},
        {R"({"latest":"0.6.8","force":true})", false, true},
        {R"({"force":false,"min":"0.6.7"})", false, false},
    };
    for (const Case &c : cases) {
        const UpdateInfo info = UpdateInfo::fromJson(object(c.json));
        EXPECT_EQ(info.hasUpdate(), c.hasUpdate) << c.json;
        EXPECT_EQ(info.isForced(), c.isForced) << c.json;
    }
}

TEST(UpdateInfoFromJson, UrlsAndSizes)
{
    struct Case {
        const char *json;
        std::optional<QString> url;
        std::optional<qint64> size;
        // Counts the entries kept, including those whose value could not be read as a whole
        // number.
        qsizetype sizeEntries;
    };
    // urlFor() and sizeFor() are expected to pick the "windows" entry, and an empty or null URL
    // counts as none. Sizes given per platform may be whole numbers or digits in text; "abc" and
    // 12.5 keep their keys without a value, hence three entries in that row. A single size is
    // spread over the keys of "url": 789 with two URLs makes two entries, and with no URLs it
    // makes none. In this single form, 78.5 and the text "789" are dropped.
    const Case cases[] = {
        {R"({"url":{"windows":"https://x/a.exe","mac":"https://x/a.dmg"},"size":{"windows":123}})",
         QStringLiteral("https://x/a.exe"), 123, 1},
        {R"({"url":{"windows":""}})", std::nullopt, std::nullopt, 0},
        {R"({"url":{"windows":null}})", std::nullopt, std::nullopt, 0},
        {R"({"url":{"mac":"m"},"size":{"windows":"456"}})", std::nullopt, 456, 1},
        {R"({"size":{"windows":"abc","mac":12.5,"linux":7}})", std::nullopt, std::nullopt, 3},
        {R"({"url":{"windows":"w","mac":"m"},"size":789})", QStringLiteral("w"), 789, 2},
        {R"({"size":789})", std::nullopt, std::nullopt, 0},
        {R"({"url":{"windows":"w"},"size":78.5})", QStringLiteral("w"), std::nullopt, 0},
        {R"({"url":{"windows":"w"},"size":"789"})", QStringLiteral("w"), std::nullopt, 0},
    };
    for (const Case &c : cases) {
        const UpdateInfo info = UpdateInfo::fromJson(object(c.json));
        EXPECT_EQ(info.urlFor(), c.url) << c.json;
        EXPECT_EQ(info.sizeFor(), c.size) << c.json;
        EXPECT_EQ(info.sizes.size(), c.sizeEntries) << c.json;
    }

    // A null URL still keeps its key, so the single size 5 reaches "mac" as well.
    const UpdateInfo both = UpdateInfo::fromJson(object(R"({"url":{"windows":"w","mac":null},"size":5})"));
    EXPECT_EQ(both.urls.value(QStringLiteral("mac")), QString());
    EXPECT_EQ(both.sizes.value(QStringLiteral("mac")), std::optional<qint64>(5));
    const UpdateInfo mixed = UpdateInfo::fromJson(object(R"({"size":{"linux":7,"mac":12.5}})"));
    EXPECT_EQ(mixed.sizes.value(QStringLiteral("linux")), std::optional<qint64>(7));
    EXPECT_EQ(mixed.sizes.value(QStringLiteral("mac")), std::nullopt);
}

namespace {

class UpdateServiceTest : public testing::Test {
protected:
    // Runs before each test, so the base URL that one test replaces does not carry over to the
    // next.
    void SetUp() override { ASSERT_TRUE(ServerConfig::setBaseUrl(server.baseUrl())); }

    // Declared before the service and therefore destroyed after it.
    FakeServer server;
    UpdateService checks;
};

}  // namespace

TEST_F(UpdateServiceTest, ReadsTheAnswerWithoutCredentials)
{
    server.onJson("GET", "/app/version", 200,
                  object(R"({"latest":"0.7.0","min":"0.6.0","notes":"新功能","url":{"windows":"https://x/q.exe"}})"));
    const std::optional<UpdateInfo> info = test::await(checks.check());
    ASSERT_TRUE(info);
    EXPECT_EQ(info->latest, QStringLiteral("0.7.0"));
    EXPECT_TRUE(info->hasUpdate());
    EXPECT_FALSE(info->isForced());
    EXPECT_EQ(info->urlFor(), QStringLiteral("https://x/q.exe"));

    // An assertion and not an expectation, because first() below needs a non-empty list.
    ASSERT_EQ(server.count("GET", "/app/version"), 1);
    const RestRequest request = server.requestsTo("GET", "/app/version").first();
    // The check must work for a signed-out user, so no token goes along; a GET without a body
    // names no content type either.
    EXPECT_EQ(request.header("Authorization"), QByteArray());
    EXPECT_EQ(request.header("Content-Type"), QByteArray());
}

TEST_F(UpdateServiceTest, AnyOtherReplyOrFailureGivesNone)
{
    RestReply drop;
    drop.drop = true;
    // The 404 and 500 bodies carry a readable 9.9.9, so an empty result there can only come from
    // the status. The same version in the malformed bodies shows that nothing is salvaged from a
    // text the strict reader refuses.
    const struct {
        const char *name;
        RestReply reply;
        int times;
    } cases[] = {
        {"array", RestReply::json(200, "[1,2]"), 1},
        {"number", RestReply::json(200, "42"), 1},
        {"not JSON", RestReply::json(200, "<html>"), 1},
        // Qt's parser takes these; the strict reader that reads every other reply does not.
        {"a raw tab in a text", RestReply::json(200, "{\"latest\":\"9.9.9\",\"notes\":\"a\tb\"}"), 1},
        {"an unknown escape", RestReply::json(200, R"({"latest":"9.9.9","notes":"a\ab"})"), 1},
        {"a number ending in a point", RestReply::json(200, R"({"latest":"9.9.9","size":1.})"), 1},
        {"empty 200", RestReply::empty(200), 1},
        {"204", RestReply::empty(204), 1},
        {"304", RestReply::empty(304), 1},
        {"404", RestReply::json(404, R"({"latest":"9.9.9"})"), 1},
        {"500", RestReply::json(500, R"({"latest":"9.9.9"})"), 1},
        {"dropped", drop, 2},  // Qt resends once on a kept-alive connection
    };
    for (const auto &c : cases) {
        // Queues one reply for each request expected; the dropped case needs two, so that Qt's
        // resend is dropped as well.
        for (int i = 0; i < c.times; ++i)
            server.enqueue("GET", "/app/version", c.reply);
        EXPECT_FALSE(test::await(checks.check())) << c.name;
    }
}

TEST_F(UpdateServiceTest, GivesUpAtTheTimeLimit)
{
    // The reply would be a valid update, but it comes after 1500 ms, ten times the limit, so only
    // the limit can explain the empty result.
    checks.timeoutMs = 150;
    RestReply slow = RestReply::json(200, R"({"latest":"9.9.9"})");
    slow.delayMs = 1500;
    server.on("GET", "/app/version", slow);
    EXPECT_FALSE(test::await(checks.check()));
}

TEST_F(UpdateServiceTest, NoServerGivesNone)
{
    // Replaces the address from SetUp() with a loopback port where nothing is expected to listen,
    // so the connection itself fails.
    ASSERT_TRUE(ServerConfig::setBaseUrl(QStringLiteral("http://127.0.0.1:1")));
    EXPECT_FALSE(test::await(checks.check()));
}
