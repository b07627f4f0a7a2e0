/*
 * Exercises PersonService against a scripted HTTP server, a SQLite cache and the shared session,
 * checking both what a call returns and what it leaves in the database. Page reads ask the server,
 * store the page and fall back to the cached people; creates, updates and deletes ask the server
 * first and otherwise keep a flagged row for a later push. A 401 is no such fallback: it drops the
 * sign-in. A test scripts the route before the call, awaits the call to its end, and then looks at
 * the recorded requests and the raw rows.
 */
#include "models/record_text.h"
#include "providers/auth_provider.h"
#include "services/app_services.h"
#include "services/http_client.h"
#include "services/local_database.h"
#include "services/person_service.h"
#include "services/preferences.h"
#include "services/sqlite_connection.h"
#include "utils/json/exceptions.h"

#include "support/async_test.h"
#include "support/fake_timer_source.h"
#include "support/log_capture.h"
#include "support/qt_printers.h"
#include "support/test_context.h"
#include "support/test_session.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStringEncoder>
#include <QTcpSocket>
#include <QUuid>

namespace {

// Builds a person as the server sends one. Without a name it makes one from the id, so "p9" is
// called "人p9". is_active is a JSON true here, while the stored row gives it back as the number 1.
QJsonObject person(const QString &id, const QString &userId = QStringLiteral("u1"), const QString &name = {})
{
    return QJsonObject{{"id", id},
                       {"user_id", userId},
                       {"name", name.isEmpty() ? QStringLiteral("人") + id : name},
                       {"company", "Moss"},
                       {"is_active", true}};
}

// The total is the number of items given, so a page built here looks like the whole list.
QJsonObject page(const QJsonArray &items)
{
    return QJsonObject{{"items", items}, {"total", items.size()}};
}

// Gives a body declared as text/plain, for successful replies that are no JSON and for error texts
// that must come through word for word.
RestReply text(int status, const QByteArray &body)
{
    RestReply reply;
    reply.status = status;
    reply.body = body;
    reply.contentType = "text/plain";
    return reply;
}

// The whole body, and then the connection lost before the length it announced.
RestReply brokenOff(const QByteArray &body)
{
    RestReply reply;
    reply.raw = [body](QTcpSocket *socket) {
        // The header promises 50 bytes more than are sent: a body of 100 bytes is announced as
        // 150. What arrives would parse as JSON, so only the missing length tells the client that
        // the reply is cut off.
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                      + QByteArray::number(body.size() + 50) + "\r\n\r\n" + body);
        // Closes only after the pending bytes are written, so the client does get the whole body
        // before the connection ends.
        socket->disconnectFromHost();
    };
    return reply;
}

// Signs u1 in before each test and clears the shared session after it. The raw helpers open
// connections of their own, so they see what is stored in the file and not what the service or the
// cache object may hold.
class PersonServiceTest : public testing::Test {
protected:
    void SetUp() override
    {
        test::session().setToken(QStringLiteral("tok"));
        test::session().setUserId(QStringLiteral("u1"));
    }
    void TearDown() override { test::session().clear(); }

    PersonService &service() { return ctx.services().persons(); }

    // The stored row, whatever its flags (empty when missing).
    QJsonObject rawRow(const QString &id) { return rawRow(id, db.path()); }
    QJsonObject rawRow(const QString &id, const QString &path)
    {
        // Opening a missing SQLite file may create it, and a look for a row that should not exist
        // must not leave a database behind.
        if (!QFile::exists(path))
            return {};
        SqliteConnection raw;
        raw.open(path);
        SqliteStatement statement = raw.prepare(QStringLiteral("SELECT * FROM persons WHERE id = ?"));
        statement.bind(1, id);
        QJsonObject row;
        if (statement.step()) {
            // Each column becomes a field, null ones included, so a test can tell a column that
            // was emptied from one that holds an empty text.
            for (int c = 0; c < statement.columnCount(); ++c)
                row.insert(statement.columnName(c), statement.columnValue(c));
        }
        return row;
    }
    // Counts the rows of any user and with any flags. The table must exist already, and -1 stands
    // for a count that gave no row, so that it cannot pass for an empty table.
    int rowCount()
    {
        SqliteConnection raw;
        raw.open(db.path());
        SqliteStatement statement = raw.prepare(QStringLiteral("SELECT COUNT(*) FROM persons"));
        return statement.step() ? statement.columnValue(0).toInt() : -1;
    }

    // Keeps the order and any repeats, so a comparison with a list of ids checks the sorting as
    // well.
    QStringList idsOf(const QList<Person> &people)
    {
        QStringList ids;
        for (const Person &p : people)
            ids.append(p.id());
        return ids;
    }

    // Two cached people of u1 and one of another user.
    void seedCache() { db.cachePersons({person("c1"), person("c2"), person("x1", "u2")}); }

    TestContext ctx;
    LocalDatabase &db = ctx.database();
};

}  // namespace

TEST_F(PersonServiceTest, PageRequestNormalisesAndCachesTheItems)
{
    QJsonObject first = person("p1");
    first.insert("category", "FRIEND");
    first.insert("relation_count", 3);
    ctx.server.onJson("GET", "/persons/", 200, page({first, person("p2")}));

    const QList<Person> people = test::await(service().fetchPersons(2, 50)).people;

    ASSERT_EQ(ctx.server.requests().size(), 1);
    const RestRequest &r = ctx.server.requests().first();
    // The query is compared as one encoded string, so the order of the parameters counts, and so
    // does client=web, which the service adds by itself.
    EXPECT_EQ(r.query.query(QUrl::FullyEncoded), QStringLiteral("page=2&page_size=50&client=web"));
    EXPECT_EQ(r.header("Authorization"), QByteArray("Bearer tok"));
    EXPECT_EQ(idsOf(people), (QStringList{"p1", "p2"}));
    EXPECT_EQ(people[0].value("category"), QJsonValue("friend"));
    EXPECT_EQ(people[0].value("relation_count"), QJsonValue(3));
    // Read right after the await: the rows have to be in the cache by the time the page is
    // returned.
    EXPECT_EQ(idsOf([&] {
                  QList<Person> cached;
                  for (const QJsonObject &row : db.getCachedPersons(QStringLiteral("u1")))
                      cached.append(Person(row));
                  return cached;
              }()),
              (QStringList{"p1", "p2"}));
    // The row is written from the reply's text, normalised as the people are.
    EXPECT_EQ(rawRow("p1").value("category"), QJsonValue("friend"));
}

// One verdict per person. People without an id were shown and not cached, so
// offline and at the next start the list was another: now a person the cache
// cannot keep (no id, or one that is no text or number) is not shown either,
// with one log line, and the rest of the page is shown and cached. One that
// does not name its user is the reader's; one without a name is kept as
// unnamed, as it is shown.
TEST_F(PersonServiceTest, PageLeavesOutThePeopleTheCacheCannotKeep)
{
    // c1 and c2 are in the cache before the page comes. The offline read at the end gives them
    // too, which shows that a page adds to the cached people and does not replace them.
    seedCache();
    QJsonObject noId = person("p3");
    noId.remove("id");
    QJsonObject noUser = person("p4");
    noUser.insert("user_id", QJsonValue::Null);
    QJsonObject noName = person("p5");
    noName.remove("name");
    QJsonObject listId = person("p6");
    // A list is neither text nor number, so this record is reported as having no id, just like the
    // one whose id is missing.
    listId.insert("id", QJsonArray{"p6"});
    ctx.server.onJson("GET", "/persons/", 200, page({person("p1"), noId, noUser, noName, listId, person("p2")}));
    LogCapture log;

    const QList<Person> people = test::await(service().fetchPersons(1, 50)).people;

    EXPECT_EQ(idsOf(people), (QStringList{"p1", "p4", "p5", "p2"}));
    // The records are counted from 0: noId is the second item of the page and so record 1, and
    // listId is the fifth and so record 4.
    EXPECT_EQ(log.linesStartingWith("PersonService.fetchPersons: 2 of 6 records not shown, the cache cannot keep them "
                                    "(record 1 has no id, record 4 has no id)")
                  .size(),
              1);
    // What is shown is what the cache holds, offline and after a restart.
    test::session().setToken(std::nullopt);
    const QList<Person> offline = test::await(service().fetchPersons(1, 50)).people;
    EXPECT_EQ(idsOf(offline), (QStringList{"c1", "c2", "p1", "p4", "p5", "p2"}));
    // Both are p5, at index 4 after c1 and c2 and at index 2 of the page. The person without a
    // name must read back from the cache under the name it was first shown with.
    EXPECT_EQ(offline[4].name(), people[2].name());
}

// A page's people are exactly what parsing the reply and normalising every
// entry gives, whichever entries the cache write found needing it; the
// stored rows are lower-cased the same way. An entry the cache cannot keep was
// shown here too, while the page went uncached; now it is left out and the
// others are shown and cached (one verdict per person).
TEST_F(PersonServiceTest, PagePeopleAreTheParsedAndNormalisedEntries)
{
    // This entry holds nothing to lower-case and has a null status, so any change of case in the
    // results comes from the entry under test.
    const QByteArray plain = R"({"id":"a1","user_id":"u1","name":"甲","category":"friend","status":null})";
    const QByteArray longText = QByteArray(5000, 'x');
    const struct {
        const char *name;
        QByteArray entry;  // placed second of three plain entries
        bool kept;
    } cases[] = {
        {"capital in a column", R"({"id":"m1","user_id":"u1","name":"乙","category":"FRIEND"})", true},
        {"capital without a column", R"({"id":"m1","user_id":"u1","name":"乙","status":"Open","type":"VIP"})", true},
        {"escaped capital in a column", R"({"id":"m1","user_id":"u1","name":"乙","category":"\u0046riend"})", true},
        {"escaped capital without a column", R"({"id":"m1","user_id":"u1","name":"乙","priority":"\u0048igh"})", true},
        {"non-ASCII capital", R"({"id":"m1","user_id":"u1","name":"乙","category":"ÄRZTE","direction":"ΩMEGA"})", true},
        {"non-ASCII capital after lower case", R"({"id":"m1","user_id":"u1","name":"乙","category":"朋友Ä"})", true},
        {"capital escaped after non-ASCII", R"({"id":"m1","user_id":"u1","name":"乙","category":"朋友A"})", true},
        {"non-ASCII without case", R"({"id":"m1","user_id":"u1","name":"乙","category":"朋友","status":"完成"})", true},
        {"lone surrogates", R"({"id":"m1","user_id":"u1","name":"乙","category":"\ud800X","period":"Y\udc00"})", true},
        {"escaped key", R"({"id":"m1","user_id":"u1","name":"乙","c\u0061tegory":"Work"})", true},
        {"repeated key", R"({"id":"m1","user_id":"u1","name":"乙","category":"work","category":"HOME"})", true},
        {"already lower case", R"({"id":"m1","user_id":"u1","name":"乙","category":"work","importance":"high"})", true},
        {"empty, null and not texts",
         R"({"id":"m1","user_id":"u1","name":"乙","category":"","status":null,"type":["A"],"period":{"K":"V"},"priority":1e3})",
         true},
        {"numbers and escapes",
         R"({"id":"m1","user_id":"u1","name":"a\"b\\c\n\u00e9\ud83d\ude00","value_score":2.675,"relation_count":1e3,"x":-0,"category":"Mixed"})",
         true},
        {"missing fields", R"({"id":"m1","user_id":"u1","name":"乙"})", true},
        {"long text",
         R"({"id":"m1","user_id":"u1","name":")" + longText + R"(","notes":")" + longText + R"(","category":"LONG"})",
         true},
        {"no id: left out", R"({"user_id":"u1","name":"乙","category":"FRIEND"})", false},
        {"no user: left out", R"({"id":"m1","name":"乙","category":"FRIEND"})", false},
        {"a null name: kept as none", R"({"id":"m1","user_id":"u1","name":null,"category":"FRIEND"})", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new file for each case: the cases share the id m1, so in a common cache a row left by
        // an earlier case could satisfy the checks of a later one.
        LocalDatabase fresh(ctx.path(QStringLiteral("db/%1.db").arg(QUuid::createUuid().toString())));
        QByteArray second = plain, third = plain;
        // The text a1 occurs only as the id, so the replacement gives two more people who differ
        // in nothing else.
        second.replace("a1", "a2");
        third.replace("a1", "a3");
        const QByteArray body = R"({"total":4,"items":[)" + plain + "," + c.entry + "," + second + "," + third + "]}";

        // takeListReply gets the database and the raw body directly, so neither the server nor the
        // session plays a part in these cases.
        const std::optional<QList<Person>> people = PersonService::takeListReply(fresh, body);

        // The expected people come from Qt's own parser and not from the service, so for a
        // repeated key or a lone surrogate the outcome to match is the one Qt gives.
        QJsonArray parsed = QJsonDocument::fromJson(body).object().value("items").toArray();
        ASSERT_EQ(parsed.size(), 4);
        // Index 1 is the entry under test. Once it is removed the expected list is a1, a2, a3, and
        // the indexes match the returned people again.
        if (!c.kept)
            parsed.removeAt(1);
        ASSERT_TRUE(people);
        ASSERT_EQ(people->size(), parsed.size());
        for (qsizetype i = 0; i < parsed.size(); ++i) {
            const QJsonObject expected = normalizeEnumFields(parsed[i].toObject());
            EXPECT_EQ(people->at(i).toJson(), expected) << i;
            // Equality of objects compares values; the written text is compared as well, to catch
            // a difference that shows only in the output.
            EXPECT_EQ(QJsonDocument(people->at(i).toJson()).toJson(), QJsonDocument(expected).toJson()) << i;
            EXPECT_FALSE(rawRow(people->at(i).id(), fresh.path()).isEmpty()) << i;
        }
        if (!c.kept) {
            EXPECT_TRUE(rawRow("m1", fresh.path()).isEmpty());
            continue;
        }
        // Stored as UTF-8, where an unpaired surrogate becomes U+FFFD.
        QStringEncoder utf8(QStringEncoder::Utf8);
        // Index 1 is m1 here, since the cases that leave it out have gone on to the next round
        // above.
        const QJsonValue category = people->at(1).toJson().value("category");
        // Works out the column from the shown value. Text goes through UTF-8 and back, and a
        // category the entry does not have is expected as null, because the column is there
        // anyway: "missing fields" takes that way.
        const QJsonValue stored = category.isString()
            ? QJsonValue(QString::fromUtf8(QByteArray(utf8(category.toString()))))
            : category.isUndefined() ? QJsonValue(QJsonValue::Null)
                                     : category;
        EXPECT_EQ(rawRow("m1", fresh.path()).value("category"), stored);
    }
}

TEST_F(PersonServiceTest, PageReadFallsBackToTheCacheWithoutAPage)
{
    const struct {
        const char *name;
        RestReply reply;
        bool cached;  // true: the user's cached people; false: an empty list
    } cases[] = {
        {"bare array", RestReply::json(200, toJsonBytes(QJsonArray{person("s1")})), true},
        {"not JSON", text(200, "<html>"), true},
        {"item not an object", RestReply::json(200, toJsonBytes(page({person("s1"), 5}))), true},
        // Which of the two a reader takes is its own choice: the cache takes neither.
        {"items twice",
         RestReply::json(
             200,
             R"({"items":[{"id":"s1","user_id":"u1","name":"甲"}],"items":[{"id":"s2","user_id":"u1","name":"乙"}]})"),
         true},
        {"no connection", RestReply{.drop = true}, true},
        {"broken off", brokenOff(toJsonBytes(page({person("s1")}))), true},
        {"server error", RestReply::json(500, R"({"detail":"boom"})"), true},
        {"not found", RestReply::json(404, R"({"detail":"no"})"), true},
        {"forbidden", RestReply::json(403, R"({"detail":"no"})"), true},
    };
    // x1 belongs to u2, so the expected c1 and c2 also show that the fallback keeps to the
    // signed-in user.
    seedCache();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ctx.server.on("GET", "/persons/", c.reply);
        const QList<Person> people = test::await(service().fetchPersons(1, 50)).people;
        const QStringList expected = c.cached ? QStringList{"c1", "c2"} : QStringList{};
        // A dropped connection, an error status and an unreadable body all end the same way for
        // the reader: with the cached people and no exception.
        EXPECT_EQ(idsOf(people), expected);
        // Nothing of a reply that is not a page reaches the cache.
        EXPECT_TRUE(rawRow("s1").isEmpty());
    }

    test::session().setToken(std::nullopt);
    ctx.server.clearRequests();
    // Without a token no request is made. Page 7 still gives both people, so the cached list comes
    // back whole, whatever page was asked for.
    EXPECT_EQ(idsOf(test::await(service().fetchPersons(7, 50)).people), (QStringList{"c1", "c2"}));
    test::session().setUserId(std::nullopt);
    // With no user id there is nobody whose people could be read, so the list is empty although
    // the cache holds rows.
    EXPECT_TRUE(test::await(service().fetchPersons(1, 50)).people.isEmpty());
    EXPECT_TRUE(ctx.server.requests().isEmpty());
}

TEST_F(PersonServiceTest, APageReadOfAServerThatNeverAnswersEndsInTheCache)
{
    // Installed before the read starts, so that the timeout of the request is set on these timers
    // and the test need not wait for it in real time.
    FakeTimerSource &timers = FakeTimerSource::install();
    seedCache();
    QList<QTcpSocket *> held;
    RestReply silent;
    // The socket is kept, neither written to nor closed, so the client has an open connection and
    // no sign of an answer or a failure.
    silent.raw = [&held](QTcpSocket *socket) { held.append(socket); };
    ctx.server.on("GET", "/persons/", silent);

    std::optional<PersonPage> read;
    // The coroutine lambda has a name because its body reaches the captures through the closure. A
    // temporary closure would be gone by the time the coroutine resumes after the request.
    const auto reading = [&]() -> QCoro::Task<void> {
        PersonPage page = co_await service().fetchPersons(1, 50);
        read = std::move(page);
    };
    QCoro::Task<void> running = reading();
    ASSERT_TRUE(test::spinUntil([&] { return held.size() == 1; }));
    // The server has the request and the timers have not moved, so the read must still be waiting.
    // A result here would mean that it had not waited for the reply.
    ASSERT_FALSE(read);
    // The request gives up on the injected timers; the cache is read on its own thread.
    timers.advanceUntil([&] { return read.has_value(); }, 1000, HttpClient::idleTimeoutMs);
    ASSERT_TRUE(test::spinUntil([&] { return read.has_value(); }));
    EXPECT_TRUE(read->fromCache);
    EXPECT_EQ(idsOf(read->people), (QStringList{"c1", "c2"}));
}

TEST_F(PersonServiceTest, UnauthorizedPageReadDropsTheSignInAndReadsNoCache)
{
    // signedIn() leaves the user in the preferences, and the loss of that key is how the tests see
    // that a 401 has ended the sign-in.
    auto auth = ctx.signedIn();
    ASSERT_TRUE(ctx.preferences->contains(AuthProvider::userKey));
    seedCache();
    ctx.server.onJson("GET", "/persons/", 401, QJsonObject{{"detail", "expired"}});

    // Empty although c1 and c2 are cached for u1: a refused sign-in is not treated like being
    // offline.
    EXPECT_TRUE(test::await(service().fetchPersons(1, 50)).people.isEmpty());
    EXPECT_FALSE(ctx.preferences->contains(AuthProvider::userKey));
}

TEST_F(PersonServiceTest, SinglePersonOnlyFromASuccessfulObject)
{
    auto auth = ctx.signedIn();
    // The slash and the space in the id have to be escaped in the request path, and the upper-case
    // status has to come back in lower case.
    QJsonObject record = person("a/b c");
    record.insert("status", "ACTIVE");
    // "error object on 500" sends a complete person, so it is the status and not the body that
    // must rule it out.
    const struct {
        const char *name;
        RestReply reply;
        bool found;
    } cases[] = {
        {"object", RestReply::json(200, toJsonBytes(record)), true},
        {"error body", RestReply::json(404, R"({"detail":"记录不存在"})"), false},
        {"error object on 500", RestReply::json(500, toJsonBytes(record)), false},
        {"array", RestReply::json(200, "[1]"), false},
        {"not JSON", text(200, "oops"), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ctx.server.clearRequests();
        ctx.server.on("GET", "/persons/*", c.reply);
        const std::optional<Person> got = test::await(service().getPerson(QStringLiteral("a/b c")));
        ASSERT_EQ(got.has_value(), c.found);
        if (got) {
            EXPECT_EQ(got->id(), QStringLiteral("a/b c"));
            EXPECT_EQ((*got).value("status"), QJsonValue("active"));
        }
        ASSERT_EQ(ctx.server.requests().size(), 1);
        // The raw path is compared because a decoded one would hide the escaping. "a/b c" has to
        // travel as a%2Fb%20c; with a bare slash the id would break into two path segments.
        EXPECT_EQ(ctx.server.requests().first().rawPath, QByteArray("/persons/a%2Fb%20c"));
    }

    ctx.server.on("GET", "/persons/*", RestReply::json(401, R"({"detail":"expired"})"));
    EXPECT_FALSE(test::await(service().getPerson(QStringLiteral("p1"))));
    EXPECT_FALSE(ctx.preferences->contains(AuthProvider::userKey));

    ctx.server.on("GET", "/persons/*", RestReply{.drop = true});
    // A lost connection throws here. A page read turns the same failure into the cached list, and
    // the bad replies above give no person without an exception.
    EXPECT_THROW(test::await(service().getPerson(QStringLiteral("p1"))), NetworkError);
}

TEST_F(PersonServiceTest, SearchSendsTheTrimmedQueryEncoded)
{
    ctx.server.onJson("GET", "/persons/search", 200, QJsonArray{person("s1")});

    // The spaces at both ends are dropped and the one inside stays, so the server must receive "张
    // 三+1&x".
    const QList<Person> found = test::await(service().searchPersons(QStringLiteral("  张 三+1&x  ")));

    EXPECT_EQ(idsOf(found), QStringList{"s1"});
    ASSERT_EQ(ctx.server.requests().size(), 1);
    const RestRequest &r = ctx.server.requests().first();
    EXPECT_EQ(r.queryValue("q"), QStringLiteral("张 三+1&x"));
    // In a query a bare & would end the value and a bare + can be read as a space, so both must be
    // sent in their escaped form.
    EXPECT_TRUE(r.query.query(QUrl::FullyEncoded).contains("%2B1%26x"));

    ctx.server.clearRequests();
    // Nothing is left of this text after trimming, so it gives an empty list and, as the last
    // check shows, sends no request.
    EXPECT_TRUE(test::await(service().searchPersons(QStringLiteral("   "))).isEmpty());
    test::session().setToken(std::nullopt);
    EXPECT_TRUE(test::await(service().searchPersons(QStringLiteral("张"))).isEmpty());
    EXPECT_TRUE(ctx.server.requests().isEmpty());
}

TEST_F(PersonServiceTest, SearchFailuresGiveAnEmptyList)
{
    auto auth = ctx.signedIn();
    const struct {
        const char *name;
        RestReply reply;
    } cases[] = {
        {"server error", RestReply::json(500, toJsonBytes(QJsonArray{person("s1")}))},
        {"page object", RestReply::json(200, toJsonBytes(page({person("s1")})))},
        {"entry not an object", RestReply::json(200, R"([{"id":"s1"}, 3])")},
        {"not JSON", text(200, "nope")},
        {"no connection", RestReply{.drop = true}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ctx.server.on("GET", "/persons/search", c.reply);
        EXPECT_TRUE(test::await(service().searchPersons(QStringLiteral("x"))).isEmpty());
    }
    // The failures above leave the sign-in alone. The 401 that follows gives the same empty list
    // but also removes the user from the preferences.
    EXPECT_TRUE(ctx.preferences->contains(AuthProvider::userKey));
    ctx.server.on("GET", "/persons/search", RestReply::json(401, "{}"));
    EXPECT_TRUE(test::await(service().searchPersons(QStringLiteral("x"))).isEmpty());
    EXPECT_FALSE(ctx.preferences->contains(AuthProvider::userKey));
}

TEST_F(PersonServiceTest, CreateSendsEveryFieldWithTagsAsAList)
{
    ctx.server.onJson("POST", "/persons/", 201, QJsonObject{{"id", "srv-1"}, {"name", "王五"}, {"category", "OTHER"}});
    NewPerson fields;
    fields.name = QStringLiteral("王五");
    fields.phone = QStringLiteral("+86 138");
    fields.contacts = QJsonArray{QJsonObject{{"type", "wechat"}, {"value", "ww"}}};
    // The text is split at commas and trimmed, and the empty piece between the two commas is
    // dropped, so three tags are sent.
    fields.tags = QStringLiteral("球友, 校友,,同乡");
    fields.myRelationType = QStringLiteral("朋友");
    fields.valueScore = 7;

    const PersonWrite written = test::await(service().createPerson(fields));

    ASSERT_EQ(ctx.server.requests().size(), 1);
    // Fields that were not given are sent as null and not left out, and the category becomes
    // "other". An update differs: it leaves out what was not touched.
    EXPECT_EQ(FakeServer::jsonBody(ctx.server.requests().first()),
              (QJsonObject{{"name", "王五"},
                           {"phone", "+86 138"},
                           {"email", QJsonValue::Null},
                           {"company", QJsonValue::Null},
                           {"title", QJsonValue::Null},
                           {"wechat", QJsonValue::Null},
                           {"address", QJsonValue::Null},
                           {"contacts", QJsonArray{QJsonObject{{"type", "wechat"}, {"value", "ww"}}}},
                           {"tags", QJsonArray{"球友", "校友", "同乡"}},
                           {"notes", QJsonValue::Null},
                           {"category", "other"},
                           {"my_relation_type", "朋友"},
                           {"value_score", 7}}));
    EXPECT_FALSE(written.local);
    ASSERT_TRUE(written.isPerson());
    // The server's record as it came, and not cached.
    EXPECT_EQ(written.person().value("category"), QJsonValue("OTHER"));
    EXPECT_TRUE(rawRow("srv-1").isEmpty());
}

TEST_F(PersonServiceTest, CreateFallsBackToAFlaggedClientRecord)
{
    // "not JSON" has a success status and still falls back: without a readable record in the
    // reply, the person is kept as a local one.
    const struct {
        const char *name;
        bool token;
        RestReply reply;
    } cases[] = {
        {"no token", false, {}},
        {"rejected", true, RestReply::json(422, R"({"detail":"invalid"})")},
        {"no connection", true, RestReply{.drop = true}},
        {"not JSON", true, text(201, "created")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ctx.server.clearRequests();
        ctx.server.on("POST", "/persons/", c.reply);
        if (c.token)
            test::session().setToken(QStringLiteral("tok"));
        else
            test::session().setToken(std::nullopt);
        NewPerson fields;
        fields.name = QStringLiteral("赵六");
        fields.tags = QStringLiteral("a, b");

        const PersonWrite written = test::await(service().createPerson(fields));

        // Without a token the create must go straight to the cache; with one, the server must have
        // been asked first.
        EXPECT_EQ(ctx.server.requests().isEmpty(), !c.token);
        ASSERT_TRUE(written.local);
        const Person p = written.person();
        EXPECT_FALSE(QUuid::fromString(p.id()).isNull());
        // The id is made on this device, and as a random UUID it needs no server to keep it apart
        // from other ids.
        EXPECT_EQ(QUuid::fromString(p.id()).version(), QUuid::Random);
        EXPECT_EQ(p.value("user_id"), QJsonValue("u1"));
        EXPECT_EQ(p.value("category"), QJsonValue("other"));
        EXPECT_EQ(p.value("is_active"), QJsonValue(1));
        EXPECT_EQ(p.value("locally_updated"), QJsonValue(1));
        // The local record keeps the tags as the text that was typed, while a request to the
        // server sends them as a list.
        EXPECT_EQ(p.value("tags"), QJsonValue("a, b"));
        EXPECT_FALSE(p.value("created_at").toString().isEmpty());
        // The returned record and the stored row are checked separately: the row is what a later
        // push reads, so it must carry the flag as well.
        const QJsonObject row = rawRow(p.id());
        EXPECT_EQ(row["name"], QJsonValue("赵六"));
        EXPECT_EQ(row["locally_updated"], QJsonValue(1));
        EXPECT_EQ(row["tags"], QJsonValue("a, b"));
    }
}

// A row needs its owner: without a signed-in user a create that would be kept
// in the cache fails, and one the server takes is not cached anyway.
TEST_F(PersonServiceTest, ACreateWithoutASignedInUserKeepsNoRow)
{
    const struct {
        const char *name;
        bool token;
        RestReply reply;
        bool created;
    } cases[] = {
        {"no token", false, {}, false},
        {"rejected", true, RestReply::json(422, R"({"detail":"invalid"})"), false},
        {"no connection", true, RestReply{.drop = true}, false},
        {"accepted", true, RestReply::json(201, R"({"id":"srv-9","name":"无主"})"), true},
    };
    ASSERT_TRUE(db.getCachedPersons(QStringLiteral("u1")).isEmpty());  // the cache file is made
    test::session().setUserId(std::nullopt);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ctx.server.on("POST", "/persons/", c.reply);
        // The token is set apart from the user id, which stays empty, so the service can still
        // reach the server but has no owner for a row.
        test::session().setToken(c.token ? std::optional<QString>(QStringLiteral("tok")) : std::nullopt);
        NewPerson nobody;
        nobody.name = QStringLiteral("无主");
        if (c.created) {
            const PersonWrite written = test::await(service().createPerson(nobody));
            EXPECT_FALSE(written.local);
            EXPECT_EQ(written.person().id(), QStringLiteral("srv-9"));
        } else {
            EXPECT_THROW(test::await(service().createPerson(nobody)), DatabaseError);
        }
        // Counts the whole table and not one id, since a person kept by mistake would have an id
        // that the test does not know. The accepted create must leave no row either.
        EXPECT_EQ(rowCount(), 0);
    }
}

TEST_F(PersonServiceTest, CreateReportsAFailedCacheWrite)
{
    // A plain file stands where the path of the cache below needs a directory, so the database
    // cannot be created there.
    QFile blocker(ctx.path(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    LocalDatabase broken(ctx.path(QStringLiteral("blocker/db/quillmoss.db")));
    PersonService brokenService(broken);
    // With no token the cache is the only place left for the new person, so its failure has to
    // reach the caller; otherwise the person would be lost without notice.
    test::session().setToken(std::nullopt);
    NewPerson fields;
    fields.name = QStringLiteral("赵六");
    EXPECT_THROW(test::await(brokenService.createPerson(fields)), DatabaseError);
}

TEST_F(PersonServiceTest, UpdateSendsGivenAndClearedFieldsOnly)
{
    // Lets a set of changes be built inside the table: the edit fills a fresh PersonChanges, so no
    // case inherits a field from another.
    const auto changesWith = [](auto edit) {
        PersonChanges changes;
        edit(changes);
        return changes;
    };
    // A field has three states: untouched is left out of the body, set is sent with its value, and
    // cleared is sent as null, or as an empty list for contacts and tags.
    const struct {
        const char *name;
        std::optional<QString> label;
        PersonChanges changes;
        QJsonObject body;
    } cases[] = {
        {"label only", QStringLiteral("同事"), {}, {{"my_relation_type", "同事"}}},
        {"no label", std::nullopt, {}, {}},
        {"set fields",
         std::nullopt,
         changesWith([](PersonChanges &c) {
             c.name = QStringLiteral("新名");
             c.tags = QStringLiteral(" x ,y");
             c.contacts = QJsonArray{QJsonObject{{"type", "phone"}, {"value", "1"}}};
             // A score of 0 is a value and must be sent; a test for truth in place of one for
             // presence would lose it.
             c.valueScore = 0;
         }),
         {{"name", "新名"},
          {"contacts", QJsonArray{QJsonObject{{"type", "phone"}, {"value", "1"}}}},
          {"tags", QJsonArray{"x", "y"}},
          {"value_score", 0}}},
        {"cleared fields",
         QStringLiteral("朋友"),
         changesWith([](PersonChanges &c) {
             c.notes = FieldEdit<QString>::cleared();
             c.company = FieldEdit<QString>::cleared();
             c.contacts = FieldEdit<QJsonArray>::cleared();
             c.tags = FieldEdit<QString>::cleared();
             c.valueScore = FieldEdit<qint64>::cleared();
         }),
         {{"company", QJsonValue::Null},
          {"contacts", QJsonArray()},
          {"tags", QJsonArray()},
          {"notes", QJsonValue::Null},
          {"my_relation_type", "朋友"},
          {"value_score", QJsonValue::Null}}},
        {"emptied note", std::nullopt, changesWith([](PersonChanges &c) { c.notes = QString(""); }), {{"notes", ""}}},
    };
    db.cachePersons({person("p1")});
    ctx.server.onJson("PUT", "/persons/p1", 200, person("p1"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ctx.server.clearRequests();
        test::await(service().updatePerson(QStringLiteral("p1"), c.label, c.changes));
        // The "no label" case changes nothing and still sends a request, whose body is an empty
        // object.
        ASSERT_EQ(ctx.server.requests().size(), 1);
        EXPECT_EQ(FakeServer::jsonBody(ctx.server.requests().first()), c.body);
    }
}

TEST_F(PersonServiceTest, OnlineUpdateWritesTheSentFieldsIntoTheFlaggedRow)
{
    db.cachePersons({person("p1")});
    QJsonObject reply = person("p1", "u1", QStringLiteral("新名"));
    reply.insert("relation_count", 2);
    ctx.server.onJson("PUT", "/persons/p1", 200, reply);
    PersonChanges changes;
    changes.name = QStringLiteral("新名");
    changes.notes = FieldEdit<QString>::cleared();

    const PersonWrite written =
        test::await(service().updatePerson(QStringLiteral("p1"), QStringLiteral("客户"), changes));

    EXPECT_FALSE(written.local);
    EXPECT_EQ(written.person().value("relation_count"), QJsonValue(2));
    const QJsonObject row = rawRow("p1");
    EXPECT_EQ(row["name"], QJsonValue("新名"));
    EXPECT_EQ(row["my_relation_type"], QJsonValue("客户"));
    // The row is flagged although the server has taken the change, so an accepted update stays
    // among the rows to push.
    EXPECT_EQ(row["locally_updated"], QJsonValue(1));

    // A person the cache does not hold yet gets the server's record as its row.
    ctx.server.onJson("PUT", "/persons/p7", 200, person("p7", "u1", QStringLiteral("七")));
    EXPECT_FALSE(test::await(service().updatePerson(QStringLiteral("p7"), std::nullopt, changes)).local);
    // The reply calls p7 "七", but the row ends up with the name that was sent: the sent fields are
    // laid over the server's record, and what was not sent, such as the company, comes from that
    // record.
    EXPECT_EQ(rawRow("p7")["name"], QJsonValue("新名"));
    EXPECT_EQ(rawRow("p7")["company"], QJsonValue("Moss"));
}

TEST_F(PersonServiceTest, OnlineUpdateWhoseCacheWriteFailsStillGivesTheServersRecord)
{
    // No row, and a reply the cache cannot store (no user): only the cache write fails.
    ctx.server.onJson("PUT", "/persons/p9", 200, QJsonObject{{"id", "p9"}, {"name", "新名"}});
    PersonChanges changes;
    changes.name = QStringLiteral("新名");

    const PersonWrite written = test::await(service().updatePerson(QStringLiteral("p9"), std::nullopt, changes));

    // The server has the change, so the failed cache write is neither thrown nor reported as a
    // local save. In an offline create the same kind of failure must be thrown, because nothing
    // else holds the data.
    EXPECT_FALSE(written.local);
    EXPECT_EQ(written.person().value("name"), QJsonValue("新名"));
    EXPECT_TRUE(rawRow("p9").isEmpty());
    EXPECT_EQ(ctx.server.requests().size(), 1);
}

TEST_F(PersonServiceTest, OfflineUpdateReturnsTheSentFieldsAndFlagsTheRow)
{
    db.cachePersons({person("p1")});
    ctx.server.onJson("PUT", "/persons/p1", 503, QJsonObject{{"detail", "down"}});
    PersonChanges changes;
    changes.phone = QStringLiteral("139");

    const PersonWrite written = test::await(service().updatePerson(QStringLiteral("p1"), std::nullopt, changes));

    EXPECT_TRUE(written.local);
    // The caller gets only the id and the fields that were sent, not a whole person. The full
    // record, with the company it had before, is in the row checked below.
    EXPECT_EQ(written.value.toObject(), (QJsonObject{{"id", "p1"}, {"phone", "139"}}));
    const QJsonObject row = rawRow("p1");
    EXPECT_EQ(row["phone"], QJsonValue("139"));
    EXPECT_EQ(row["company"], QJsonValue("Moss"));
    EXPECT_EQ(row["locally_updated"], QJsonValue(1));
}

TEST_F(PersonServiceTest, OfflineUpdateOfAnUncachedPersonNeedsTheWholeRecord)
{
    test::session().setToken(std::nullopt);
    PersonChanges changes;
    changes.phone = QStringLiteral("139");

    // Nothing to build a row from: a failure, and nothing stored.
    EXPECT_THROW(test::await(service().updatePerson(QStringLiteral("p9"), std::nullopt, changes)), DatabaseError);
    // Storing only the phone would leave a row without the rest of the person, so the failed
    // update must not leave a partial one.
    EXPECT_TRUE(rawRow("p9").isEmpty());

    // With the caller's copy the row is whole: it shows offline and is pushed later.
    const PersonWrite written =
        test::await(service().updatePerson(QStringLiteral("p9"), QStringLiteral("朋友"), changes, person("p9")));
    EXPECT_TRUE(written.local);
    const QList<QJsonObject> cached = db.getCachedPersons(QStringLiteral("u1"));
    ASSERT_EQ(cached.size(), 1);
    // The name comes from the copy passed in, while the phone and the label come from the edit
    // laid over it.
    EXPECT_EQ(cached[0]["name"], QJsonValue("人p9"));
    EXPECT_EQ(cached[0]["phone"], QJsonValue("139"));
    EXPECT_EQ(cached[0]["my_relation_type"], QJsonValue("朋友"));
    // The row is found among the pending ones of u1, so an edit of a person the cache never held
    // still gets its push.
    EXPECT_EQ(db.getPendingSync(QStringLiteral("u1"), QStringLiteral("persons")).size(), 1);
}

// The store reads its people without their null columns: the same values,
// fewer keys. Edited offline, a person known only that way is written exactly
// as one known with every column, whether or not the cache still holds its row.
TEST_F(PersonServiceTest, AnOfflineEditOfTheStoresRecordIsWrittenAsTheWholeRowIs)
{
    QJsonObject stored = person("src");
    stored.insert("tags", QJsonArray{"a"});
    stored.insert("value_score", 3);
    // An empty text is not null: it must stay in the lean record, while the null title and the
    // columns that were never filled drop out.
    stored.insert("notes", "");
    stored.insert("title", QJsonValue::Null);
    db.cachePersons({stored});
    const QList<QJsonObject> wholeRows = db.getCachedPersons(QStringLiteral("u1"));
    QList<Person> leanPeople;
    const QObject receiver;
    const CacheReadEnd end =
        test::await(service().readCachedPersons(QStringLiteral("u1"), &receiver, [&leanPeople](QList<Person> batch) {
            leanPeople.append(std::move(batch));
            return true;
        }));
    // The people arrive in batches, so the list may be compared only after the read has reported
    // that it came to its end.
    ASSERT_EQ(end, CacheReadEnd::complete);
    ASSERT_EQ(wholeRows.size(), 1);
    ASSERT_EQ(leanPeople.size(), 1);
    const QJsonObject whole = wholeRows.first();
    const QJsonObject lean = leanPeople.first().toJson();
    // Derives the lean record from the whole one by dropping the nulls, so the two reads are
    // compared field by field without a list of columns to keep up to date.
    QJsonObject valued;
    for (auto it = whole.begin(); it != whole.end(); ++it) {
        if (!it.value().isNull())
            valued.insert(it.key(), it.value());
    }
    // If no column were null the two records would be equal, and the comparison of the two edits
    // below would prove nothing.
    EXPECT_LT(lean.size(), whole.size());
    EXPECT_EQ(lean, valued);

    test::session().setToken(std::nullopt);
    PersonChanges changes;
    changes.phone = QStringLiteral("139");
    changes.company = FieldEdit<QString>::cleared();
    for (const bool cached : {true, false}) {
        SCOPED_TRACE(cached ? "row in the cache" : "row not in the cache");
        // The ids differ from round to round, so the second round cannot find rows written in the
        // first and really starts without any.
        const QString fromWhole = QStringLiteral("%1-whole").arg(cached ? "cached" : "uncached");
        const QString fromLean = QStringLiteral("%1-lean").arg(cached ? "cached" : "uncached");
        if (cached) {
            QJsonObject a = stored;
            a.insert("id", fromWhole);
            QJsonObject b = stored;
            b.insert("id", fromLean);
            db.cachePersons({a, b});
        }
        // Both records passed as the base still carry the id src. The row has to be written under
        // the id given first, since that is the one it is looked up by below.
        test::await(service().updatePerson(fromWhole, QStringLiteral("朋友"), changes, whole));
        test::await(service().updatePerson(fromLean, QStringLiteral("朋友"), changes, lean));
        // The two rows have different ids by design and are written one after the other, so the id
        // and the time of the change are left out of the comparison.
        const auto withoutStamps = [](QJsonObject row) {
            row.remove("id");
            row.remove("updated_at");
            return row;
        };
        const QJsonObject written = rawRow(fromWhole);
        ASSERT_FALSE(written.isEmpty());
        EXPECT_EQ(written.value("phone"), QJsonValue("139"));
        EXPECT_EQ(written.value("locally_updated"), QJsonValue(1));
        EXPECT_EQ(withoutStamps(rawRow(fromLean)), withoutStamps(written));
    }
}

TEST_F(PersonServiceTest, DeleteOutcomes)
{
    // A 404 counts as done: the server has no such person, so nothing is left to push and the flag
    // stays 0. A refusal such as 403 or 500 keeps the deletion here with the flag at 1.
    const struct {
        const char *name;
        bool token;
        RestReply reply;
        QJsonValue result;
        int flag;  // locally_updated afterwards
    } cases[] = {
        {"accepted", true, RestReply::json(200, R"({"id":"p1","status":"deleted"})"),
         QJsonObject{{"id", "p1"}, {"status", "deleted"}}, 0},
        {"already gone", true, RestReply::json(404, R"({"detail":"记录不存在"})"),
         QJsonObject{{"detail", "记录不存在"}}, 0},
        {"accepted without a body", true, RestReply::empty(204), QJsonValue::Null, 0},
        {"rejected", true, RestReply::json(500, R"({"detail":"boom"})"),
         QJsonObject{{"id", "p1"}, {"status", "deleted_locally"}}, 1},
        {"forbidden", true, RestReply::json(403, R"({"detail":"no"})"),
         QJsonObject{{"id", "p1"}, {"status", "deleted_locally"}}, 1},
        {"no connection", true, RestReply{.drop = true}, QJsonObject{{"id", "p1"}, {"status", "deleted_locally"}}, 1},
        {"no token", false, {}, QJsonObject{{"id", "p1"}, {"status", "deleted_locally"}}, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A case such as "rejected" leaves p1 deleted and flagged. The flag is taken off before
        // the person is cached again, and the assertion below makes sure that p1 is active when
        // the case starts.
        db.clearRecordUpdated("persons", "p1");
        db.cachePersons({person("p1")});
        ASSERT_EQ(rawRow("p1")["is_active"], QJsonValue(1));
        ctx.server.clearRequests();
        ctx.server.on("DELETE", "/persons/p1", c.reply);
        if (c.token)
            test::session().setToken(QStringLiteral("tok"));
        else
            test::session().setToken(std::nullopt);

        const std::optional<QJsonValue> result = test::await(service().deletePerson(QStringLiteral("p1")));

        EXPECT_EQ(ctx.server.requests().isEmpty(), !c.token);
        // The optional must hold a value even when that value is a JSON null, as after a 204. An
        // empty optional means something else: the delete was not done, as after a 401.
        ASSERT_TRUE(result);
        EXPECT_EQ(*result, c.result);
        const QJsonObject row = rawRow("p1");
        // The row stays in the table in each case and is only made inactive; locally_updated then
        // tells whether the server still has to hear of it.
        EXPECT_EQ(row["is_active"], QJsonValue(0));
        EXPECT_EQ(row["locally_updated"], QJsonValue(c.flag));
    }
}

TEST_F(PersonServiceTest, UnauthorizedDeleteLeavesTheCache)
{
    auto auth = ctx.signedIn();
    db.cachePersons({person("p1")});
    ctx.server.onJson("DELETE", "/persons/p1", 401, QJsonObject{{"detail", "expired"}});

    EXPECT_FALSE(test::await(service().deletePerson(QStringLiteral("p1"))));

    EXPECT_FALSE(ctx.preferences->contains(AuthProvider::userKey));
    // The row is neither inactive nor flagged, so the refused delete is not kept for a later push
    // and the person goes on showing.
    EXPECT_EQ(rawRow("p1")["is_active"], QJsonValue(1));
    EXPECT_EQ(rawRow("p1")["locally_updated"], QJsonValue(0));
}

TEST_F(PersonServiceTest, OfflineDeleteOfAnUncachedPersonFails)
{
    test::session().setToken(std::nullopt);
    // There is no row to carry the flag, so the deletion could not be pushed later. It must fail
    // and not answer "deleted_locally".
    EXPECT_THROW(test::await(service().deletePerson(QStringLiteral("nowhere"))), DatabaseError);
}

TEST_F(PersonServiceTest, RelationsAreOnePerPairAndType)
{
    // mutual is a QJsonValue and not a bool, so that a case can pass the text "true".
    const auto rel = [](const char *id, const char *a, const char *b, const char *type, QJsonValue mutual) {
        return QJsonObject{
            {"id", id}, {"person_id", a}, {"related_person_id", b}, {"relation_type", type}, {"is_mutual", mutual}};
    };
    // A-B and B-A of one type are the same relation. A one-way entry wins over a mutual one and
    // takes its place: in the second case 2 replaces 1 ahead of x, which gives 2, x. Otherwise the
    // first entry stays, and another type counts as another relation.
    const struct {
        const char *name;
        QJsonArray input;
        QStringList kept;
    } cases[] = {
        {"first one-way wins", {rel("1", "A", "B", "friend", false), rel("2", "B", "A", "friend", true)}, {"1"}},
        {"one-way replaces mutual in place",
         {rel("1", "A", "B", "friend", true), rel("x", "A", "C", "friend", false), rel("2", "B", "A", "friend", false)},
         {"2", "x"}},
        {"both mutual: first", {rel("1", "A", "B", "friend", true), rel("2", "B", "A", "friend", true)}, {"1"}},
        {"mutual as text is not mutual",
         {rel("1", "A", "B", "friend", "true"), rel("2", "B", "A", "friend", false)},
         {"1"}},
        {"types apart", {rel("1", "A", "B", "friend", false), rel("2", "A", "B", "colleague", false)}, {"1", "2"}},
        {"non-objects skipped", {7, rel("1", "A", "B", "friend", false), "x"}, {"1"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QStringList ids;
        for (const QJsonValue &r : PersonService::dedupeRelations(c.input))
            ids.append(r.toObject()["id"].toString());
        EXPECT_EQ(ids, c.kept);
    }
}

TEST_F(PersonServiceTest, RelationListRequest)
{
    ctx.server.onJson(
        "GET", "/person-relations/", 200,
        QJsonArray{
            QJsonObject{{"id", "r1"}, {"person_id", "a&b"}, {"related_person_id", "z"}, {"relation_type", "friend"}}});

    const QList<PersonRelation> relations = test::await(service().getPersonRelations(QStringLiteral("a&b")));

    ASSERT_EQ(relations.size(), 1);
    EXPECT_EQ(relations[0].id(), QStringLiteral("r1"));
    const RestRequest &r = ctx.server.requests().first();
    // The & in the id is escaped; left bare, it would end the value after "a" and ask for another
    // person's relations.
    EXPECT_EQ(r.query.query(QUrl::FullyEncoded), QStringLiteral("person_id=a%26b"));

    ctx.server.onJson("GET", "/person-relations/", 401, QJsonObject{});
    EXPECT_TRUE(test::await(service().getPersonRelations(QStringLiteral("a"))).isEmpty());
    ctx.server.onJson("GET", "/person-relations/", 200, QJsonObject{{"items", QJsonArray{}}});
    EXPECT_TRUE(test::await(service().getPersonRelations(QStringLiteral("a"))).isEmpty());
    ctx.server.on("GET", "/person-relations/", text(200, "nope"));
    // A 401 or a body of the wrong shape gives an empty list, but a body that is no JSON throws,
    // so a caller has to be ready for both.
    EXPECT_THROW(test::await(service().getPersonRelations(QStringLiteral("a"))), FormatError);

    test::session().setToken(std::nullopt);
    ctx.server.clearRequests();
    EXPECT_TRUE(test::await(service().getPersonRelations(QStringLiteral("a"))).isEmpty());
    EXPECT_TRUE(ctx.server.requests().isEmpty());
}

TEST_F(PersonServiceTest, RelationWritesFailWithTheStatusAndBody)
{
    ctx.server.onJson("POST", "/person-relations/", 201, QJsonObject{{"id", "r9"}});
    const auto created = test::await(service().createRelation(QStringLiteral("a"), QStringLiteral("b"),
                                                              QStringLiteral("老同学"), QStringLiteral("classmate")));
    ASSERT_TRUE(created);
    EXPECT_EQ(created->toObject()["id"], QJsonValue("r9"));
    // createRelation takes the label before the type: the third argument goes out as
    // relation_label and the fourth as relation_type. The service adds an importance of 0 by
    // itself.
    EXPECT_EQ(FakeServer::jsonBody(ctx.server.requests().first()),
              (QJsonObject{{"person_id", "a"},
                           {"related_person_id", "b"},
                           {"relation_type", "classmate"},
                           {"relation_label", "老同学"},
                           {"importance", 0}}));

    ctx.server.on("POST", "/person-relations/", text(400, "bad pair \"a\""));
    try {
        test::await(service().createRelation("a", "b", "x", "friend"));
        ADD_FAILURE() << "no failure";
    } catch (const ApiFailure &e) {
        EXPECT_EQ(e.status(), 400);
        // The message is the status followed by the body as it came, quotes included, so the
        // server's own words reach the caller.
        EXPECT_EQ(e.message(), QStringLiteral("HTTP 400: bad pair \"a\""));
    }
    ctx.server.on("POST", "/person-relations/", RestReply::json(401, "{}"));
    // A 401 throws as well, while the read of the relations turns it into an empty list: a write
    // that did not happen must not look like an empty result.
    EXPECT_THROW(test::await(service().createRelation("a", "b", "x", "friend")), ApiFailure);

    ctx.server.on("DELETE", "/person-relations/*", RestReply::empty(204));
    EXPECT_TRUE(test::await(service().deleteRelation(QStringLiteral("r 1"))));
    EXPECT_EQ(ctx.server.requests().last().rawPath, QByteArray("/person-relations/r%201"));
    ctx.server.on("DELETE", "/person-relations/*", text(403, "no"));
    try {
        test::await(service().deleteRelation(QStringLiteral("r1")));
        ADD_FAILURE() << "no failure";
    } catch (const ApiFailure &e) {
        EXPECT_EQ(e.message(), QStringLiteral("HTTP 403: no"));
    }

    test::session().setToken(std::nullopt);
    ctx.server.clearRequests();
    // Without a token the writes do not throw. They return an empty or false result and send
    // nothing, so a caller must check the result as well as catch failures.
    EXPECT_FALSE(test::await(service().createRelation("a", "b", "x", "friend")));
    EXPECT_FALSE(test::await(service().deleteRelation(QStringLiteral("r1"))));
    EXPECT_TRUE(ctx.server.requests().isEmpty());
}

TEST_F(PersonServiceTest, NetworkAndPathReadsGiveTheBodyOnlyOn200)
{
    const QJsonObject graph{{"nodes", QJsonArray{}}, {"edges", QJsonArray{}}};
    ctx.server.onJson("GET", "/person-relations/network/*", 200, graph);
    EXPECT_EQ(test::await(service().getPersonNetwork(QStringLiteral("p 1"), 3)), QJsonValue(graph));
    const RestRequest &n = ctx.server.requests().last();
    EXPECT_EQ(n.rawPath, QByteArray("/person-relations/network/p%201"));
    EXPECT_EQ(n.query.query(QUrl::FullyEncoded), QStringLiteral("depth=3"));
    // The body is the same graph as before, so only the status can be the reason for the missing
    // result.
    ctx.server.onJson("GET", "/person-relations/network/*", 500, graph);
    EXPECT_FALSE(test::await(service().getPersonNetwork(QStringLiteral("p1"), 2)));

    const QJsonObject chain{{"path", QJsonValue::Null}};
    ctx.server.onJson("GET", "/person-relations/path/*", 200, chain);
    EXPECT_EQ(test::await(service().getPersonPath(QStringLiteral("a/1"), QStringLiteral("b"))), QJsonValue(chain));
    // Each id is escaped by itself: the slash inside "a/1" becomes %2F, while the one between the
    // two ids stays a separator.
    EXPECT_EQ(ctx.server.requests().last().rawPath, QByteArray("/person-relations/path/a%2F1/b"));
    ctx.server.onJson("GET", "/person-relations/path/*", 404, QJsonObject{});
    EXPECT_FALSE(test::await(service().getPersonPath(QStringLiteral("a"), QStringLiteral("b"))));
    ctx.server.on("GET", "/person-relations/path/*", RestReply{.drop = true});
    // A status other than 200 gives no value, but a lost connection throws, so the caller can tell
    // "no path" from "not reached".
    EXPECT_THROW(test::await(service().getPersonPath(QStringLiteral("a"), QStringLiteral("b"))), NetworkError);

    test::session().setToken(std::nullopt);
    ctx.server.clearRequests();
    EXPECT_FALSE(test::await(service().getPersonNetwork(QStringLiteral("p1"), 2)));
    EXPECT_FALSE(test::await(service().getPersonPath(QStringLiteral("a"), QStringLiteral("b"))));
    EXPECT_TRUE(ctx.server.requests().isEmpty());
}

TEST(PersonServiceTags, SplitTrimAndDropEmptyPieces)
{
    // Splitting at the commas gives five pieces, of which the one after b and the one after the
    // last comma are empty. After trimming and dropping those, a, b and c are left in their order.
    EXPECT_EQ(PersonService::parseTags(QStringLiteral("a, b,,  c ,")), (QStringList{"a", "b", "c"}));
    EXPECT_TRUE(PersonService::parseTags(QStringLiteral("   ")).isEmpty());
    EXPECT_TRUE(PersonService::parseTags(QString()).isEmpty());
}
