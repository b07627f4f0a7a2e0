/*
 * Pins down how ApiClient builds addresses and headers and how it turns replies into JSON or into
 * typed errors. The fixture's tests send requests through HttpClient to a FakeServer and pass the
 * responses to decode, decodeList or decodeRecords; the parse tests feed text straight to
 * parseJson and parseRecords. Two agreements between readers matter most: parseRecords must find
 * the list that parseJson finds, and LocalDatabase must accept the same replies as parseJson. A
 * 401 is also reported through the static onUnauthorized hook, which the fixture counts.
 */
#include "config/server_config.h"
#include "platform/platform.h"
#include "services/api_client.h"
#include "services/local_database.h"
#include "utils/json/exceptions.h"

#include "support/async_test.h"
#include "support/fake_server.h"
#include "support/fake_timer_source.h"
#include "support/held_reply.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTemporaryDir>

namespace {

// Each test gets its own server, with ServerConfig pointed at it. Tests that need no request use
// plain TEST instead and leave both the address and the hook alone.
class ApiClientTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here makes googletest skip the test body, so no request goes to some
        // other address.
        ASSERT_TRUE(ServerConfig::setBaseUrl(server.baseUrl()));
        ApiClient::onUnauthorized = [this] { ++unauthorized; };
    }
    void TearDown() override { ApiClient::onUnauthorized = nullptr; }

    HttpResponse get(const QString &path)
    {
        // Sends the token on each read, so a 401 met through this helper is one for a signed-in
        // user.
        return test::await(HttpClient::send("GET", ApiClient::url(path), ApiClient::headersFor(QStringLiteral("tok"))));
    }

    FakeServer server;
    int unauthorized = 0;
};

}  // namespace

TEST(ApiClientHeaders, BearerOnlyWithAToken)
{
    // No token and an empty token are different: the first leaves the header out, the second still
    // sends "Bearer " with nothing behind it.
    EXPECT_EQ(ApiClient::headersFor(std::nullopt), (HttpHeaders{{"Content-Type", "application/json"}}));
    EXPECT_EQ(ApiClient::headersFor(QString()),
              (HttpHeaders{{"Content-Type", "application/json"}, {"Authorization", "Bearer "}}));
}

TEST_F(ApiClientTest, SendsHeadersAndEncodesIdsAndQueries)
{
    server.onJson("GET", "/persons/*", 200, QJsonObject{});
    // segment returns text that is already encoded, and url must keep it without encoding the
    // percent signs again. The query values go in raw and are encoded by url; null and empty ones
    // still appear as keys.
    const QUrl url = ApiClient::url("/persons/" + ApiClient::segment("a/b c+d#?"),
                                    {{"q", "1+1 & 2#"}, {"status", QString()}, {"priority", ""}});
    test::await(HttpClient::send("GET", url, ApiClient::headersFor(QStringLiteral("tok"))));
    ASSERT_EQ(server.requests().size(), 1);
    const RestRequest &r = server.requests().first();
    // The decoded path alone could not show whether the id's slash split the path. The raw one
    // does: it arrives as %2F, inside a single segment.
    EXPECT_EQ(r.path, QStringLiteral("/persons/a/b c+d#?"));
    EXPECT_EQ(r.rawPath, QByteArray("/persons/a%2Fb%20c%2Bd%23%3F"));
    EXPECT_EQ(r.queryValue("q"), QStringLiteral("1+1 & 2#"));
    EXPECT_TRUE(r.hasQueryKey("status"));
    EXPECT_TRUE(r.hasQueryKey("priority"));
    EXPECT_EQ(r.header("Authorization"), QByteArray("Bearer tok"));
    EXPECT_EQ(r.header("Content-Type"), QByteArray("application/json"));
}

TEST_F(ApiClientTest, SegmentsThatNameNoRecordAreRefused)
{
    // An empty id would leave the address of the whole collection, and "." or ".." would be read
    // as steps within the path. Only these exact texts are refused: "..." and ".a" are ordinary
    // names, and in "../x" the encoded slash keeps the dots from standing alone.
    for (const QString &id : {QString(), QStringLiteral(""), QStringLiteral("."), QStringLiteral("..")})
        EXPECT_THROW(ApiClient::segment(id), FormatError) << id.toStdString();
    EXPECT_EQ(ApiClient::segment(QStringLiteral("...")), QStringLiteral("..."));
    EXPECT_EQ(ApiClient::segment(QStringLiteral(".a")), QStringLiteral(".a"));
    EXPECT_EQ(ApiClient::segment(QStringLiteral("../x")), QStringLiteral("..%2Fx"));
}

TEST_F(ApiClientTest, DecodeSuccessBodies)
{
    // An empty 204 and a body of null both decode to a null value, so a caller cannot tell them
    // apart. A 201 is as good as a 200 here.
    server.on("DELETE", "/a", RestReply::empty(204));
    server.on("GET", "/null", RestReply::json(200, "null"));
    server.on("GET", "/obj", RestReply::json(201, R"({"id":"1"})"));
    server.on("GET", "/html", RestReply::json(200, "<html>"));
    EXPECT_TRUE(ApiClient::decode(test::await(HttpClient::send("DELETE", ApiClient::url("/a"), {}))).isNull());
    EXPECT_TRUE(ApiClient::decode(get("/null")).isNull());
    EXPECT_EQ(ApiClient::decode(get("/obj")).toObject().value("id").toString(), QStringLiteral("1"));
    EXPECT_THROW(ApiClient::decode(get("/html")), FormatError);
}

TEST_F(ApiClientTest, DecodeRejections)
{
    // The three ways to a message: the server's detail with its outer spaces trimmed, a text
    // chosen by status when the body is no JSON, and for a 401 a fixed text that ignores the
    // detail.
    server.on("GET", "/detail", RestReply::json(404, R"({"detail":"  不存在的任务  "})"));
    server.on("GET", "/plain", RestReply::json(404, "not json"));
    server.on("GET", "/auth", RestReply::json(401, R"({"detail":"ignored"})"));
    // Only ApiFailure is turned into text. A reply that decodes gives the marker, which matches no
    // expected message, and any other exception escapes and fails the test.
    const auto messageOf = [&](const QString &path) {
        try {
            ApiClient::decode(get(path));
        } catch (const ApiFailure &f) {
            return f.message();
        }
        return QStringLiteral("<no failure>");
    };
    EXPECT_EQ(messageOf("/detail"), QStringLiteral("不存在的任务"));
    EXPECT_EQ(messageOf("/plain"), QStringLiteral("请求的资源不存在"));
    // Checked between the calls to show that the two 404s left the hook alone and that the 401
    // alone raised it.
    EXPECT_EQ(unauthorized, 0);
    EXPECT_EQ(messageOf("/auth"), QStringLiteral("登录状态已失效，请重新登录"));
    EXPECT_EQ(unauthorized, 1);
}

TEST_F(ApiClientTest, DecodeList)
{
    // decodeList takes a bare array or an object holding one under "items". An object without such
    // an array gives an empty list and no error.
    server.on("GET", "/list", RestReply::json(200, R"([{"id":1},{"id":2}])"));
    server.on("GET", "/items", RestReply::json(200, R"({"items":[{"id":3}],"total":1})"));
    server.on("GET", "/items-not-list", RestReply::json(200, R"({"items":{"id":3}})"));
    server.on("GET", "/no-items", RestReply::json(200, R"({"id":3})"));
    server.on("GET", "/fail", RestReply::json(500, R"({"detail":"x"})"));
    server.on("GET", "/auth", RestReply::json(401, "{}"));
    server.on("GET", "/html", RestReply::json(200, "<html>"));
    server.on("GET", "/mixed", RestReply::json(200, R"([{"id":1},2,[3]])"));
    EXPECT_EQ(ApiClient::decodeList(get("/list")).size(), 2);
    EXPECT_EQ(ApiClient::decodeList(get("/items")).first().toObject().value("id").toInt(), 3);
    EXPECT_TRUE(ApiClient::decodeList(get("/items-not-list")).isEmpty());
    EXPECT_TRUE(ApiClient::decodeList(get("/no-items")).isEmpty());
    EXPECT_THROW(ApiClient::decodeList(get("/fail")), ApiFailure);
    // Unlike decode, which throws on a 401, the list readers return an empty list and leave it to
    // the hook to report the lost session.
    EXPECT_TRUE(ApiClient::decodeList(get("/auth")).isEmpty());
    EXPECT_EQ(unauthorized, 1);
    EXPECT_THROW(ApiClient::decodeList(get("/html")), FormatError);
    // Items of other kinds stay in the list, in their order; decodeRecords below refuses the same
    // reply as a whole instead of skipping them.
    EXPECT_EQ(ApiClient::decodeList(get("/mixed")), QJsonArray({QJsonObject{{"id", 1}}, 2, QJsonArray{3}}));

    // A list of records takes the same replies, and no item that is not one.
    EXPECT_EQ(ApiClient::decodeRecords(get("/list")), ApiClient::decodeList(get("/list")));
    EXPECT_EQ(ApiClient::decodeRecords(get("/items")), ApiClient::decodeList(get("/items")));
    EXPECT_TRUE(ApiClient::decodeRecords(get("/items-not-list")).isEmpty());
    EXPECT_THROW(ApiClient::decodeRecords(get("/mixed")), FormatError);
    EXPECT_THROW(ApiClient::decodeRecords(get("/fail")), ApiFailure);
    EXPECT_TRUE(ApiClient::decodeRecords(get("/auth")).isEmpty());
    // One 401 through each of the two list readers since the start of the test.
    EXPECT_EQ(unauthorized, 2);
}

TEST_F(ApiClientTest, TransportFailuresAndTimeOutsAreTheirOwnErrors)
{
    FakeTimerSource &timers = FakeTimerSource::install();
    // Runs even when an ASSERT leaves the test early. As it is declared before the held reply and
    // the task, it is destroyed after them, so the fake source stays in place until both are gone.
    const auto restore = qScopeGuard([] { Platform::setTimerSource(nullptr); });
    HeldReply slow;
    server.on("GET", "/slow", slow.reply());
    RestReply drop;
    drop.drop = true;
    server.on("GET", "/drop", drop);

    constexpr int kLimitMs = 20000;
    bool timedOut = false;
    // Named for the same reason as any capturing coroutine lambda: the task uses the closure's
    // captures after the call has returned.
    auto slowRead = [&]() -> QCoro::Task<void> {
        try {
            co_await HttpClient::send("GET", ApiClient::url("/slow"), {}, {}, kLimitMs);
        } catch (const TimeoutError &) {
            timedOut = true;
        }
    };
    // QCoro tasks start at once, so the request is already on its way when this line ends.
    QCoro::Task<void> reading = slowRead();
    ASSERT_TRUE(test::spinUntil([&] { return slow.waiting() == 1; }));
    timers.advance(kLimitMs - 1);
    // Gives a limit that fired too early the chance to show before the check.
    QCoreApplication::processEvents();
    EXPECT_FALSE(timedOut) << "ended before its limit";
    timers.advance(1);
    EXPECT_TRUE(test::spinUntil([&] { return timedOut; }));
    EXPECT_THROW(test::await(HttpClient::send("GET", ApiClient::url("/drop"), {})), NetworkError);
    EXPECT_THROW(test::await(HttpClient::send("GET", QUrl("http://example.com/x"), {})), NetworkError);
}

TEST(ApiClientParse, ScalarsParseOnTheirOwnAndTrailingTextIsRefused)
{
    // A reply may be a bare scalar, which QJsonDocument does not take at the top level. The long
    // integer is one past 2^53 in size, so a double cannot hold it; it has to arrive as an
    // integer.
    const struct {
        const char *text;
        QJsonValue value;
    } values[] = {
        {"null", QJsonValue::Null},
        {" true\n", true},
        {"false", false},
        {"42", 42},
        {"-9007199254740993", QJsonValue(qint64(-9007199254740993))},
        {"2.5e3", 2500.0},
        {R"("小爱")", QStringLiteral("小爱")},
        {R"("a\"b\\c\n\u00e9\ud83d\ude00")", QString::fromUtf8("a\"b\\c\n\u00e9\U0001F600")},
        // An unpaired surrogate stays as Qt's parser keeps it.
        {R"("\ud800x")", QJsonDocument::fromJson(R"(["\ud800x"])").array().first()},
        {R"({"id":"1"})", QJsonObject{{"id", "1"}}},
        {" [1, \"2\"] ", QJsonArray{1, "2"}},
    };
    for (const auto &v : values)
        EXPECT_EQ(ApiClient::parseJson(v.text), v.value) << v.text;
    // Text left over after a complete value is refused, as are cut-off words and strings. "1,2"
    // and "[1],[2]" matter because they would be valid if a parser merely put brackets around the
    // text.
    for (const char *bad : {"", "  ", "1 2", "1,2", R"("a" "b")", "1]", "[1],[2]", "[1]]", R"({"a":1}x)", "tru",
                            R"("open)", "nul", "<html>"})
        EXPECT_THROW(ApiClient::parseJson(bad), FormatError) << bad;
}

// The records of a list reply are the list parseJson finds in the same text,
// each record parsed on its own.
TEST(ApiClientParse, RecordsAreTheListTheWholeReplyHolds)
{
    const struct {
        const char *text;
        const char *key;
        bool found;
    } cases[] = {
        {R"([{"id":1},{"id":"2","tags":[{"b":1,"a":2}]}])", "", true},
        {R"({"items":[{"id":3}],"total":1})", "items", true},
        {R"({"items":[{"id":1}],"items":[{"id":2}]})", "items", true},
        {R"({"\u0069tems":[{"id":4}],"item":5})", "items", true},
        {R"( {"items":[]} )", "items", true},
        {R"({"items":[{"id":1}],"items":null})", "items", false},
        {R"({"items":{"id":3}})", "items", false},
        {R"({"id":3})", "items", false},
        {R"([{"id":3}])", "items", false},
        {R"({"items":[{"id":3}]})", "", false},
        {"5", "", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const QJsonValue whole = ApiClient::parseJson(c.text);
        // toObject of a value that is no object gives an empty one, so a bare array asked for
        // "items" ends as an undefined value here and not as an error.
        const QJsonValue list = *c.key ? whole.toObject().value(QLatin1String(c.key)) : whole;
        const std::optional<QJsonArray> records = ApiClient::parseRecords(c.text, c.key);
        // A well-formed reply without the list gives no value; exceptions are kept for bad text
        // and bad items.
        EXPECT_EQ(records.has_value(), c.found);
        if (records) {
            EXPECT_EQ(*records, list.toArray());
        }
    }
    // A fault outside the list, such as the number "1." under "x", refuses the reply although its
    // records are fine. In the last text the second list is the one that counts, and its 3 is no
    // record.
    for (const char *bad :
         {R"([{"id":1},2])", R"([{"id":1},[]])", R"({"items":[null]})", R"({"items":[{"id":1}],"x":1.})",
          "[{\"a\":\"\t\"}]", R"([{"id":1}] x)", R"({"items":[{"id":1}],"items":[3]})"}) {
        // The texts all start with '[' or '{', so the first character tells where the list is to
        // be found.
        const char *key = *bad == '[' ? "" : "items";
        EXPECT_THROW(ApiClient::parseRecords(bad, key), FormatError) << bad;
    }
}

namespace {

// A list reply of two people, the second with `field` as its value of "tags"
// or as the text of its "name".
QByteArray peoplePage(const QByteArray &field, bool inName)
{
    // The field goes in without escaping, so faulty bytes reach the parsers as they are. Outside a
    // name it must bring its own JSON punctuation. The first person is valid in each page, so a
    // refusal means that one bad record refuses the whole reply.
    const QByteArray second = inName ? R"({"id":"p2","user_id":"u1","name":")" + field + R"("})"
                                     : R"({"id":"p2","user_id":"u1","name":"乙","tags":)" + field + "}";
    return R"({"items":[{"id":"p1","user_id":"u1","name":"甲"},)" + second + "]}";
}

}  // namespace

// What a list read shows and what the cache takes from the same reply agree:
// both take it, or both refuse it.
TEST(ApiClientParse, AReplyIsTakenForShowingExactlyWhenTheCacheTakesIt)
{
    // The page, the items and the record are three levels of the 1024 allowed.
    const QByteArray deep = QByteArray(1021, '[') + QByteArray(1021, ']');
    // 1021 nested arrays plus the three outer levels make 1024, which is taken; one more pair of
    // brackets makes 1025, which is refused. The NUL case passes its length of 3 because a plain C
    // string would end at the NUL.
    const struct {
        const char *name;
        QByteArray field;
        bool inName;
        bool taken;
    } cases[] = {
        {"raw tab in a text", "a\tb", true, false},
        {"raw new line in a text", "a\nb", true, false},
        {"raw NUL in a text", QByteArray("a\0b", 3), true, false},
        {"unknown escape \\a", "a\\ab", true, false},
        {"unknown escape \\x00", "a\\x00b", true, false},
        {"a number ending in a point", "[1.]", false, false},
        {"a number starting with a point", "[.5]", false, false},
        {"a point before the exponent", "[2.e3]", false, false},
        {"1025 levels, the innermost empty", "[" + deep + "]", false, false},
        {"escaped tab, new line and NUL", "a\\tb\\nc\\u0000d", true, true},
        {"numbers written in full", "[1.0,0.5,2e3,-0.5E-2]", false, true},
        {"1024 levels, the innermost empty", deep, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray body = peoplePage(c.field, c.inName);
        bool shown = true;
        // Only FormatError counts as a refusal; another exception would fail the test.
        try {
            ApiClient::parseJson(body);
        } catch (const FormatError &) {
            shown = false;
        }
        // A new folder and database for each case, so nothing cached earlier plays a part. The
        // folder is declared first and is therefore removed after the database object is gone.
        QTemporaryDir dir;
        LocalDatabase cache(dir.filePath(QStringLiteral("cache.db")));
        bool cached = true;
        try {
            cache.cacheJsonRecords(QStringLiteral("persons"), {body, "items"});
        } catch (const FormatError &) {
            cached = false;
        }
        // Each side is held against the expected answer and not against the other, so two readers
        // that are wrong in the same way are noticed.
        EXPECT_EQ(shown, c.taken);
        EXPECT_EQ(cached, c.taken);
    }
}
