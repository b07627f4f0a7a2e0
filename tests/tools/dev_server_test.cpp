/*
 * Exercises the development server over plain HTTP, with a small client of its own instead of the
 * application's services, and its store directly where HTTP would hide the details. The tests
 * cover sign-in and devices, the collections, sync pull and push, scripted replies and the data
 * file. A typical test signs a user up, keeps the returned token for the following requests, and
 * compares the replies with what the server's store holds. The server must be started before a
 * client is made for it, because the client reads the base URL once.
 */
#include "support/async_test.h"

#include "dev_server.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSet>
#include <QTemporaryDir>

namespace {

// What is left of a finished request. A request that got no HTTP answer has status 0 and an error
// other than NoError.
struct Reply {
    int status = 0;
    QJsonValue body;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;

    // A body that is not an object reads as an empty one, so a check on a field fails in the
    // ordinary way when the server answers something else.
    QJsonObject object() const { return body.toObject(); }
    QString str(const QString &key) const { return body.toObject().value(key).toString(); }
};

// A plain HTTP client against one server, with an optional bearer token.
class Client {
public:
    // The URL is copied here and not read again, so the server has to be listening already.
    explicit Client(const DevServer &server) : _base(server.baseUrl()) {}

    QString token;
    // Sent with each request until changed; tests use them for the device headers and for
    // verification codes, and clear them when a later request must go without.
    QList<QPair<QByteArray, QByteArray>> extraHeaders;

    // Blocks until the reply is there, so tests can be written as a plain sequence of requests. A
    // body left out is sent as empty data, which suits GET and DELETE.
    Reply send(const QByteArray &method, const QString &path, const QJsonValue &body = QJsonValue::Undefined)
    {
        QNetworkRequest request(QUrl(_base + path));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
        // An empty token leaves the header out altogether, which is how tests send a request
        // without a sign-in.
        if (!token.isEmpty())
            request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
        for (const auto &h : extraHeaders)
            request.setRawHeader(h.first, h.second);
        QByteArray data;
        if (body.isObject())
            data = QJsonDocument(body.toObject()).toJson(QJsonDocument::Compact);
        else if (body.isArray())
            data = QJsonDocument(body.toArray()).toJson(QJsonDocument::Compact);
        QNetworkReply *reply = _nam.sendCustomRequest(request, method, data);
        // The reply needs a running event loop to finish, so the wait spins it. The wait is
        // bounded, and a request without an answer then shows up as status 0 instead of hanging
        // the test.
        test::spinUntil([reply] { return reply->isFinished(); }, 10000);
        Reply out;
        out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        out.error = reply->error();
        const QJsonDocument doc = QJsonDocument::fromJson(reply->readAll());
        // Text that is not JSON ends up as an empty object, the same as an empty body.
        out.body = doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
        // Deletion is left to the event loop, as Qt advises for a network reply; everything needed
        // has been copied into out by now.
        reply->deleteLater();
        return out;
    }

    // Registers (or signs in) and keeps the token.
    Reply signUp(const QString &username, const QString &password = QStringLiteral("secret123"))
    {
        Reply r = send("POST", "/auth/register", QJsonObject{{"username", username}, {"password", password}});
        // A refused request has no token in its body, so this leaves the client signed out.
        token = r.str("token");
        return r;
    }

private:
    QString _base;
    QNetworkAccessManager _nam;
};

class DevServerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(server.start(), 0); }
    // Test mode makes the server return SMS codes in its reply, and the account tests need to read
    // them there.
    DevServer server{DevServer::Options{.testMode = true}};
};

}  // namespace

TEST_F(DevServerTest, PasswordSignInRegistersUnknownUsersAndChecksPasswords)
{
    Client c(server);
    // These headers go with all the requests of this client, so registering and signing in both
    // refer to one device.
    c.extraHeaders = {
        {"X-Device-Id", "native_1_2"}, {"X-Device-Type", "windows"}, {"X-Device-Name", "PC - Windows 10.0.1"}};
    const QJsonObject creds{{"username", "alice"}, {"password", "secret123"}};

    // An unknown name is refused at sign-in, not created; registering is a separate request.
    const Reply unknown = c.send("POST", "/auth/login", creds);
    EXPECT_EQ(unknown.status, 401);
    EXPECT_FALSE(unknown.str("detail").isEmpty());

    const Reply reg = c.send("POST", "/auth/register", creds);
    ASSERT_EQ(reg.status, 200);
    EXPECT_EQ(reg.str("token").size(), 43);  // 32 random bytes, base64url
    EXPECT_EQ(reg.object()["user"].toObject()["username"].toString(), "alice");
    // The password must not travel back in any form under its own key.
    EXPECT_FALSE(reg.object()["user"].toObject().contains("password"));
    EXPECT_TRUE(reg.object()["is_new_user"].toBool());
    EXPECT_EQ(reg.object()["device"].toObject()["device_id"].toString(), "native_1_2");
    EXPECT_EQ(reg.object()["user"].toObject()["id"].toString(), server.userIdFor("alice"));

    const Reply wrong = c.send("POST", "/auth/login", QJsonObject{{"username", "alice"}, {"password", "nope-nope"}});
    EXPECT_EQ(wrong.status, 401);
    EXPECT_EQ(wrong.str("detail"), "用户名或密码错误");
    // The client registers after that 401; the refusal must name the existing account.
    const Reply again = c.send("POST", "/auth/register", QJsonObject{{"username", "alice"}, {"password", "nope-nope"}});
    EXPECT_EQ(again.status, 400);
    EXPECT_TRUE(again.str("detail").contains("已存在"));

    const Reply login = c.send("POST", "/auth/login", creds);
    ASSERT_EQ(login.status, 200);
    EXPECT_FALSE(login.object()["is_new_user"].toBool());
    // Same device, same registration.
    EXPECT_EQ(login.object()["device"].toObject()["id"], reg.object()["device"].toObject()["id"]);

    c.token = login.str("token");
    const Reply me = c.send("GET", "/auth/me");
    ASSERT_EQ(me.status, 200);
    EXPECT_EQ(me.str("username"), "alice");

    // Refreshing hands out a second token without ending the first, so a request already sent with
    // the old one does not fail halfway.
    const Reply refreshed = c.send("POST", "/auth/refresh");
    ASSERT_EQ(refreshed.status, 200);
    const QString newToken = refreshed.str("token");
    EXPECT_NE(newToken, c.token);
    EXPECT_EQ(c.send("GET", "/auth/me").status, 200);  // requests under way keep working
    c.token = newToken;
    EXPECT_EQ(c.send("GET", "/auth/me").status, 200);

    // The password is the one accepted earlier, so the two-letter name has to be the reason for
    // the refusal.
    const Reply tooShort = c.send("POST", "/auth/register", QJsonObject{{"username", "bo"}, {"password", "secret123"}});
    EXPECT_EQ(tooShort.status, 422);
}

TEST_F(DevServerTest, EveryRouteButSignInNeedsALiveToken)
{
    Client c(server);
    struct Case {
        QString token;
        int status;
    };
    const QString good = server.tokenFor(server.addUser("bob", "secret123"));
    // The empty token sends no Authorization header, the second sends one the server never issued,
    // and the third belongs to a real user.
    for (const Case &k : {Case{"", 401}, Case{"not-a-token", 401}, Case{good, 200}}) {
        c.token = k.token;
        for (const auto &[method, path] :
             {std::pair<QByteArray, QString>{"GET", "/auth/me"}, {"GET", "/tasks/"}, {"GET", "/auth/devices"}}) {
            const Reply r = c.send(method, path);
            EXPECT_EQ(r.status, k.status)
                << method.constData() << " " << qPrintable(path) << " " << qPrintable(k.token);
            // A refusal has to carry a text in "detail", since clients show or examine it.
            if (k.status == 401) {
                EXPECT_FALSE(r.str("detail").isEmpty());
            }
        }
    }
    c.token = good;
    // Both requests carry the valid token, so they get past the sign-in check: an unknown path
    // gives 404, a known path with the wrong method 405.
    EXPECT_EQ(c.send("GET", "/nowhere").status, 404);
    EXPECT_EQ(c.send("DELETE", "/auth/devices").status, 405);
}

TEST_F(DevServerTest, DeactivatedDeviceIsSignedOutAndReportedInactive)
{
    // Two clients with different device ids on one account: one device gets signed out by the
    // other.
    Client phone(server);
    phone.extraHeaders = {{"X-Device-Id", "dev-phone"}};
    const Reply first = phone.signUp("carol");
    // This is the id of the registration, not the device id from the header; the deactivate route
    // expects the former.
    const QString phoneReg = first.object()["device"].toObject()["id"].toString();

    Client desk(server);
    desk.extraHeaders = {{"X-Device-Id", "dev-desk"}};
    desk.token =
        desk.send("POST", "/auth/login", QJsonObject{{"username", "carol"}, {"password", "secret123"}}).str("token");
    const Reply listed = desk.send("GET", "/auth/devices");
    ASSERT_EQ(listed.status, 200);
    // Signing up and signing in each registered the device named in their headers, without a
    // separate call.
    EXPECT_EQ(listed.body.toArray().size(), 2);

    const Reply reg =
        desk.send("POST", "/auth/devices/register",
                  QJsonObject{{"device_id", "dev-desk"}, {"device_type", "windows"}, {"device_name", "Desk"}});
    ASSERT_EQ(reg.status, 200);
    EXPECT_TRUE(reg.object()["is_active"].toBool());

    // Deactivating ends the phone's session at once, so its token gives 401, while the desk goes
    // on working. The list then shows one device, as inactive ones are left out.
    EXPECT_EQ(desk.send("POST", "/auth/devices/" + phoneReg + "/deactivate").status, 200);
    EXPECT_EQ(phone.send("GET", "/auth/me").status, 401);
    EXPECT_EQ(desk.send("GET", "/auth/devices").body.toArray().size(), 1);
    // Registering the deactivated device again reports it inactive.
    const Reply stale = desk.send("POST", "/auth/devices/register", QJsonObject{{"device_id", "dev-phone"}});
    EXPECT_EQ(stale.object()["is_active"], QJsonValue(false));
    // Another user cannot touch the registration.
    Client other(server);
    // A signed-in user asking about someone else's registration gets 404, the answer for something
    // that is not there, and not a refusal that would confirm it exists.
    other.signUp("mallory");
    EXPECT_EQ(other.send("POST", "/auth/devices/" + reg.str("id") + "/deactivate").status, 404);
}

TEST(DevServer, SmsCodeIsEchoedOnlyInTestMode)
{
    // Each mode needs a server of its own, which is why this test does without the fixture.
    for (const bool testMode : {false, true}) {
        DevServer server(DevServer::Options{.testMode = testMode});
        ASSERT_NE(server.start(), 0);
        Client c(server);
        const Reply sent =
            c.send("POST", "/auth/sms/send", QJsonObject{{"phone", "13800138000"}, {"purpose", "login"}});
        ASSERT_EQ(sent.status, 200);
        EXPECT_EQ(sent.object().contains("code"), testMode);
        // Outside test mode the reply has no code, so there is nothing to sign in with and the
        // rest cannot run.
        if (!testMode)
            continue;
        const QString code = sent.str("code");
        EXPECT_EQ(code.size(), 6);

        // The wrong code is chosen to differ from the real one even if that happens to be
        // "000000". The attempt must not use up the real code, which is accepted right after it.
        const Reply wrong =
            c.send("POST", "/auth/sms/login",
                   QJsonObject{{"phone", "13800138000"}, {"code", code == "000000" ? "111111" : "000000"}});
        EXPECT_EQ(wrong.status, 400);
        const Reply ok = c.send("POST", "/auth/sms/login", QJsonObject{{"phone", "13800138000"}, {"code", code}});
        ASSERT_EQ(ok.status, 200);
        // A phone number not seen before gets an account on its first sign-in, unlike an unknown
        // username.
        EXPECT_TRUE(ok.object()["is_new_user"].toBool());
        EXPECT_EQ(ok.object()["user"].toObject()["phone"].toString(), "13800138000");
        // A code is good for one sign-in; the same request a second time is refused.
        const Reply reused = c.send("POST", "/auth/sms/login", QJsonObject{{"phone", "13800138000"}, {"code", code}});
        EXPECT_EQ(reused.status, 400);
    }
}

TEST_F(DevServerTest, AccountChangesNeedTheRightProof)
{
    Client c(server);
    c.signUp("dave");

    // A nickname can be changed with the session alone, in contrast to the phone, the password and
    // the deletion below.
    const Reply nick = c.send("PATCH", "/auth/me", QJsonObject{{"nickname", "大卫"}});
    ASSERT_EQ(nick.status, 200);
    EXPECT_EQ(nick.object()["user"].toObject()["nickname"].toString(), "大卫");

    // Binding a phone takes a "bind" code sent to that phone.
    EXPECT_EQ(c.send("PATCH", "/auth/me", QJsonObject{{"phone", "13900000000"}}).status, 400);
    // The purpose is part of the request, and the code then goes in a header of the PATCH while
    // the phone number stays in its body.
    const QString bindCode =
        c.send("POST", "/auth/sms/send", QJsonObject{{"phone", "13900000000"}, {"purpose", "bind"}}).str("code");
    c.extraHeaders = {{"X-Verification-Code", bindCode.toUtf8()}};
    EXPECT_EQ(c.send("PATCH", "/auth/me", QJsonObject{{"phone", "13900000000"}}).object()["user"].toObject()["phone"],
              QJsonValue("13900000000"));
    // Otherwise the used code would go along with the password requests, which are meant to rest
    // on the old password.
    c.extraHeaders.clear();

    // Password: the old one, or a code sent to the bound phone.
    EXPECT_EQ(c.send("PATCH", "/auth/password", QJsonObject{{"old_password", "wrong!!"}, {"new_password", "fresh123"}})
                  .status,
              400);
    EXPECT_EQ(
        c.send("PATCH", "/auth/password", QJsonObject{{"old_password", "secret123"}, {"new_password", "fresh123"}})
            .status,
        200);
    // Signing in with the new password proves that it was stored and not merely accepted.
    EXPECT_EQ(c.send("POST", "/auth/login", QJsonObject{{"username", "dave"}, {"password", "fresh123"}}).status, 200);

    // Deleting an account with a bound phone takes a code; it removes the data.
    c.send("POST", "/tasks/", QJsonObject{{"title", "t"}});
    // The answer is 400 for the missing code and not 401, so the session from the sign-up has
    // outlived the change of password.
    EXPECT_EQ(c.send("DELETE", "/auth/me").status, 400);
    const QString code =
        c.send("POST", "/auth/sms/send", QJsonObject{{"phone", "13900000000"}, {"purpose", "login"}}).str("code");
    c.extraHeaders = {{"X-Verification-Code", code.toUtf8()}};
    // Looked up before the deletion, because afterwards the name no longer leads to an id and the
    // check for leftover tasks needs one.
    const QString userId = server.userIdFor("dave");
    EXPECT_EQ(c.send("DELETE", "/auth/me").status, 200);
    EXPECT_EQ(c.send("GET", "/auth/me").status, 401);
    EXPECT_TRUE(server.userIdFor("dave").isEmpty());
    EXPECT_TRUE(server.records(userId, "tasks").isEmpty());
}

TEST_F(DevServerTest, CollectionsKeepEachUsersRecords)
{
    Client a(server);
    a.signUp("erin");
    Client b(server);
    b.signUp("frank");

    // The body claims an owner and an id of its own. On this route the server ignores both, giving
    // the record a fresh UUID and the signed-in user as owner.
    const Reply created =
        a.send("POST", "/persons/",
               QJsonObject{{"name", "张三"}, {"tags", QJsonArray{"x"}}, {"user_id", "forged"}, {"id", "forged-id"}});
    ASSERT_EQ(created.status, 201);
    const QString id = created.str("id");
    EXPECT_EQ(QUuid::fromString(id).isNull(), false);
    EXPECT_EQ(created.str("user_id"), server.userIdFor("erin"));
    EXPECT_EQ(created.object()["is_active"], QJsonValue(true));
    EXPECT_FALSE(created.str("created_at").isEmpty());

    // Persons come as an object with an "items" list, unlike the other collections further down.
    const Reply listA = a.send("GET", "/persons/?page=1&page_size=50&client=web");
    ASSERT_EQ(listA.object()["items"].toArray().size(), 1);
    EXPECT_EQ(b.send("GET", "/persons/?page=1&page_size=50&client=web").object()["items"].toArray().size(), 0);
    // For another user the record does not exist, whether it is read, changed or deleted.
    for (const QByteArray method : {"GET", "PUT", "DELETE"}) {
        EXPECT_EQ(b.send(method, "/persons/" + id, QJsonObject{{"name", "x"}}).status, 404) << method.constData();
    }

    // An update merges: the name is not sent and stays, the company is added, and an explicit null
    // is stored as null.
    const Reply updated =
        a.send("PUT", "/persons/" + id, QJsonObject{{"company", "Acme"}, {"notes", QJsonValue::Null}});
    ASSERT_EQ(updated.status, 200);
    EXPECT_EQ(updated.str("name"), "张三");
    EXPECT_EQ(updated.str("company"), "Acme");
    EXPECT_TRUE(updated.object()["notes"].isNull());
    // The stamps are compared as text, which follows time because they are written in one fixed
    // form with the largest unit first.
    EXPECT_GT(updated.str("updated_at"), created.str("updated_at"));

    // Deleting hides the record from reads and lists but keeps its row with "is_active" false, so
    // that a sync can still pass the deletion on.
    const Reply deleted = a.send("DELETE", "/persons/" + id);
    ASSERT_EQ(deleted.status, 200);
    EXPECT_EQ(deleted.str("status"), "deleted");
    EXPECT_EQ(a.send("GET", "/persons/" + id).status, 404);
    EXPECT_EQ(a.send("GET", "/persons/").object()["items"].toArray().size(), 0);
    const QJsonArray stored = server.records(server.userIdFor("erin"), "persons");
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].toObject()["is_active"], QJsonValue(false));

    // Other collections answer a plain list and filter by the query.
    a.send("POST", "/tasks/", QJsonObject{{"title", "one"}, {"status", "pending"}, {"person_ids", QJsonArray{"p1"}}});
    a.send("POST", "/tasks/", QJsonObject{{"title", "two"}, {"status", "completed"}});
    struct Case {
        QString query;
        int count;
    };
    // A key without a value, such as "?status&priority", filters nothing, so both tasks come back.
    // "person_id=p1" finds the task that has p1 in its "person_ids" list, and skipping one of two
    // leaves one.
    for (const Case &k :
         {Case{"?status&priority&person_id&start_date&end_date&skip=0&limit=200", 2},
          Case{"?status=pending&priority&person_id", 1}, Case{"?person_id=p1", 1}, Case{"?skip=1&limit=5", 1}}) {
        const Reply r = a.send("GET", "/tasks/" + k.query);
        ASSERT_TRUE(r.body.isArray()) << qPrintable(k.query);
        EXPECT_EQ(r.body.toArray().size(), k.count) << qPrintable(k.query);
    }
}

TEST_F(DevServerTest, SyncPullPagesNewestFirstUntilDone)
{
    const QString user = server.addUser("gina", "secret123");
    Client c(server);
    c.token = server.tokenFor(user);
    // Seven records with a page limit of 3, so the pull needs several pages; the other user's task
    // must not raise the count.
    for (int i = 0; i < 7; ++i)
        server.addRecord(user, "tasks", QJsonObject{{"title", QString::number(i)}});
    server.addRecord(server.addUser("henry", "secret123"), "tasks", QJsonObject{{"title", "not gina's"}});
    // A deleted record travels too, so other devices learn of the deletion.
    const QString gone = server.records(user, "tasks")[0].toObject()["id"].toString();
    server.store().setRecordActive("tasks", gone, false);

    // Page the way the client does: "since" = the smallest "updated_at" seen on the last page.
    QStringList ids;
    // The cursor's own record comes again on the next page, because "since" includes it. The set
    // keeps such a record from being counted twice.
    QSet<QString> seen;
    QString cursor;
    int pages = 0;
    // The seven rows come as 1 to 3, 3 to 5 and 5 to 7, each page starting with the last row of
    // the one before.
    for (;;) {
        QJsonObject body{{"table_name", "tasks"}, {"limit", 3}};
        if (!cursor.isEmpty())
            body.insert("since", cursor);
        const Reply r = c.send("POST", "/sync/pull", body);
        ASSERT_EQ(r.status, 200);
        ++pages;
        QString candidate;
        QString previous;
        for (const QJsonValue &v : r.object()["records"].toArray()) {
            const QJsonObject rec = v.toObject();
            const QString stamp = rec["updated_at"].toString();
            if (!previous.isEmpty()) {
                EXPECT_LT(stamp, previous);  // newest first
            }
            previous = stamp;
            // Keeps the smallest stamp of the page, which becomes the cursor for the next one.
            if (candidate.isEmpty() || stamp < candidate)
                candidate = stamp;
            if (!seen.contains(rec["id"].toString())) {
                seen.insert(rec["id"].toString());
                ids.append(rec["id"].toString());
            }
        }
        // Besides the server's own "has_more", the loop ends when the cursor would not move, since
        // the same request would bring the same page for ever.
        if (r.object()["has_more"] != QJsonValue(true) || candidate.isEmpty() || candidate == cursor)
            break;
        cursor = candidate;
        // A limit well above the three pages needed, so that a paging error fails the test instead
        // of running on.
        ASSERT_LT(pages, 10);
    }
    EXPECT_EQ(ids.size(), 7);
    // The deleted record is among the seven, found like the rest by its id.
    EXPECT_TRUE(seen.contains(gone));
    // Just known data tables can be pulled; another name is refused, not answered with an empty
    // page.
    EXPECT_EQ(c.send("POST", "/sync/pull", QJsonObject{{"table_name", "sync_log"}, {"limit", 500}}).status, 400);
}

// A pull's pages come from an index the store keeps beside its rows: after
// every kind of write each page is the one a sort of the whole table gives.
TEST(DevStorePullPages, EveryPageIsTheSortedTablesPage)
{
    DevStore store;
    const QString user = store.addUser("gina", "secret123").id;
    // The second user's task and the row in "persons" are there to show that the index keeps users
    // and tables apart.
    const QString other = store.addUser("henry", "secret123").id;
    QStringList ids;
    for (int i = 0; i < 6; ++i)
        ids.append(
            store.insertRecord(user, "tasks", QJsonObject{{"title", QString::number(i)}}).value("id").toString());
    const QString theirs = store.insertRecord(other, "tasks", QJsonObject{{"title", "henry's"}}).value("id").toString();
    store.insertRecord(user, "persons", QJsonObject{{"name", "not a task"}});

    // Works out the expected pages the slow way, by sorting the rows on stamp and then id, both
    // descending, and compares each page of the store with them. It takes the store as an argument
    // so that copies and restored stores go through the same check.
    const auto pagesMatch = [&](const DevStore &s, const char *after) {
        SCOPED_TRACE(after);
        for (const QString &owner : {user, other}) {
            QList<QJsonObject> sorted = s.records(owner, "tasks");
            std::sort(sorted.begin(), sorted.end(), [](const QJsonObject &a, const QJsonObject &b) {
                return std::pair(a.value("updated_at").toString(), a.value("id").toString())
                    > std::pair(b.value("updated_at").toString(), b.value("id").toString());
            });
            // Starts with an empty "since" for the first page and then tries the stamp of each
            // row, so every possible cursor is covered.
            QStringList sinces{QString()};
            for (const QJsonObject &r : sorted)
                sinces.append(r.value("updated_at").toString());
            for (const QString &since : sinces) {
                QList<QJsonObject> rows = sorted;
                // Rows newer than the cursor drop out while the row at the cursor stays. An empty
                // cursor sets no bound.
                rows.removeIf(
                    [&](const QJsonObject &r) { return !since.isEmpty() && r.value("updated_at").toString() > since; });
                QList<QByteArray> texts;
                for (const QJsonObject &r : rows)
                    texts.append(QJsonDocument(r).toJson(QJsonDocument::Compact));
                // Limits below, around and far above the number of rows, so pages that end early,
                // exactly or not at all are compared.
                for (const int limit : {1, 2, 3, 100}) {
                    const DevStore::RecordPage page = s.recordsByStamp(owner, "tasks", since, limit);
                    // A page holds its rows as compact JSON text, so the expected rows are written
                    // the same way. mid() simply returns fewer when there are not enough.
                    EXPECT_EQ(page.rows, texts.mid(0, limit)) << qPrintable(since) << " " << limit;
                    EXPECT_EQ(page.hasMore, rows.size() > limit) << qPrintable(since) << " " << limit;
                }
            }
        }
    };
    pagesMatch(store, "inserts");
    // Each of these writes has to move or replace the row's place in the index. The insert at the
    // end names an existing id and so overwrites that row instead of adding one.
    store.updateRecord("tasks", ids[1], QJsonObject{{"title", "edited"}});
    store.setRecordActive("tasks", ids[3], false);
    store.insertRecord(user, "tasks", QJsonObject{{"title", "again"}}, ids[4]);
    pagesMatch(store, "an edit, a deletion and a row written over");
    // A write to the copy must reach neither the rows nor the index of the original, so both are
    // checked afterwards.
    DevStore copy = store;
    copy.updateRecord("tasks", ids[0], QJsonObject{{"title", "in the copy"}});
    pagesMatch(store, "a copy's write");
    pagesMatch(copy, "the copy");

    // Two rows may share a stamp in a data file written elsewhere.
    QJsonObject state = store.snapshot();
    QJsonObject records = state.value("records").toObject();
    QJsonArray tasks = records.value("tasks").toArray();
    const QString shared = tasks[0].toObject().value("updated_at").toString();
    // Gives the first three rows one stamp. Their order is then decided by the id, and an index
    // keyed on the stamp alone would lose rows here.
    for (qsizetype i = 1; i < 3; ++i) {
        QJsonObject row = tasks[i].toObject();
        row.insert("updated_at", shared);
        tasks[i] = row;
    }
    records.insert("tasks", tasks);
    state.insert("records", records);
    // An empty store that takes over the edited state, so its index can come just from the
    // restored rows.
    DevStore restored;
    restored.restore(state);
    pagesMatch(restored, "a restored file");
    restored.removeUser(other);
    EXPECT_TRUE(restored.recordsByStamp(other, "tasks", {}, 10).rows.isEmpty());
    pagesMatch(restored, "a removed user");
    // The user was removed from the restored store alone; the original still has that user's one
    // task.
    const QList<QByteArray> theirRows = store.recordsByStamp(other, "tasks", {}, 10).rows;
    ASSERT_EQ(theirRows.size(), 1);
    EXPECT_EQ(QJsonDocument::fromJson(theirRows[0]).object().value("id").toString(), theirs);
}

TEST_F(DevServerTest, SyncPushAppliesRowsOfTheUserOnly)
{
    Client c(server);
    c.signUp("iris");
    const QString user = server.userIdFor("iris");
    // Belongs to another user and is the target of the third row below, which must not change it.
    const QString foreign =
        server.addRecord(server.addUser("jack", "secret123"), "persons", {{"name", "J"}})["id"].toString();
    const QString existing = server.addRecord(user, "tasks", {{"title", "old"}})["id"].toString();

    // Four rows, each with its own point: a new person with the client's id, tags as JSON text and
    // a false owner; a deletion of an existing task; a row aimed at another user's record; and an
    // id with a slash and a space.
    const QJsonArray rows{
        QJsonObject{{"table_name", "persons"},
                    {"id", "p-new"},
                    {"operation", "update"},
                    {"updated_at", "2024-01-01T10:00:00"},
                    {"name", "新人"},
                    {"tags", "[\"a\",\"b\"]"},
                    {"user_id", "forged"}},
        QJsonObject{{"table_name", "tasks"},
                    {"id", existing},
                    {"operation", "delete"},
                    {"updated_at", QJsonValue::Null},
                    {"title", "old"}},
        QJsonObject{{"table_name", "persons"}, {"id", foreign}, {"operation", "update"}, {"name", "hijack"}},
        QJsonObject{{"table_name", "tasks"}, {"id", "a/b c"}, {"operation", "update"}, {"title", "odd id"}},
    };
    const Reply r = c.send("POST", "/sync/push", QJsonObject{{"records", rows}});
    ASSERT_EQ(r.status, 200);
    // The other user's record counts as a conflict and does not stop the remaining three rows.
    EXPECT_EQ(r.object()["pushed"].toInt(), 3);
    EXPECT_EQ(r.object()["conflicts"].toInt(), 1);

    // record() gives a pointer that is null for a missing row. The empty object in its place lets
    // the checks below fail instead of crashing the test.
    const QJsonObject person =
        server.store().record("persons", "p-new") ? *server.store().record("persons", "p-new") : QJsonObject();
    EXPECT_EQ(person["user_id"].toString(), user);
    // The tags arrived as text and are stored as a real list.
    EXPECT_EQ(person["tags"].toArray(), (QJsonArray{"a", "b"}));
    EXPECT_EQ(person["is_active"], QJsonValue(true));
    // The pushed deletion marks the row inactive and does not remove it.
    EXPECT_EQ(server.store().record("tasks", existing)->value("is_active"), QJsonValue(false));
    EXPECT_EQ(server.store().record("persons", foreign)->value("name").toString(), "J");
    // An id is one path segment, percent-encoded.
    EXPECT_EQ(c.send("GET", "/tasks/a%2Fb%20c").str("title"), "odd id");

    // A table the server does not know is an error of the request itself, so it answers 422
    // instead of counting a conflict.
    EXPECT_EQ(c.send("POST", "/sync/push",
                     QJsonObject{{"records", QJsonArray{QJsonObject{{"table_name", "nope"}, {"id", "1"}}}}})
                  .status,
              422);
}

TEST_F(DevServerTest, SyncPushRefusesAnAmountThatCannotBeSummed)
{
    Client c(server);
    c.signUp("kate");
    const QString user = server.userIdFor("kate");
    // Already stored before the push, so it counts toward the total. 5e16 is accepted by itself
    // further down, which shows that the limit concerns the sum and not the single amount.
    const QString kept =
        server.addRecord(user, "transactions", {{"amount", 5e16}, {"direction", "income"}})["id"].toString();
    const auto row = [](const QString &id, double amount) {
        return QJsonObject{{"table_name", "transactions"},
                           {"id", id},
                           {"operation", "update"},
                           {"amount", amount},
                           {"direction", "income"}};
    };

    // With the stored 5e16 this would make 1e17 and 3 in all. The small row comes first, so it
    // would already be stored if rows were applied one at a time as they are checked.
    const Reply refused =
        c.send("POST", "/sync/push", QJsonObject{{"records", QJsonArray{row("t-fine", 3), row("t-big", 5e16)}}});
    EXPECT_EQ(refused.status, 422);
    EXPECT_EQ(refused.str("detail"), QStringLiteral("金额超出可合计的范围"));
    // Refused whole: not even the row that fits is stored.
    EXPECT_EQ(server.store().record("transactions", "t-fine"), nullptr);
    EXPECT_EQ(server.store().record("transactions", "t-big"), nullptr);

    // A deletion frees the room it took.
    const Reply pushed = c.send(
        "POST", "/sync/push",
        QJsonObject{{"records",
                     QJsonArray{QJsonObject{{"table_name", "transactions"}, {"id", kept}, {"operation", "delete"}}}}});
    EXPECT_EQ(pushed.status, 200);
    // The same row that was refused before now fits, because the deleted transaction no longer
    // counts.
    EXPECT_EQ(c.send("POST", "/sync/push", QJsonObject{{"records", QJsonArray{row("t-big", 5e16)}}}).status, 200);
}

TEST_F(DevServerTest, ScriptsOverrideHandlingAndRequestsAreRecorded)
{
    Client c(server);
    c.signUp("kate");
    // Drops the sign-up from the record, so that the first and last request checked at the end are
    // the ones made here.
    server.clearRequests();

    // The final argument is the number of times the script applies; without it, as in the next
    // line, it stays until cleared.
    server.script("GET", "/auth/me", RestReply::json(503, R"({"detail":"down"})"), 1);
    server.script("GET", "/tasks/*", RestReply::json(200, R"([{"id":"scripted"}])"));
    EXPECT_EQ(c.send("GET", "/auth/me").status, 503);
    EXPECT_EQ(c.send("GET", "/auth/me").status, 200);  // one time only, then the normal handling
    // The pattern is matched against the path, so the query string does not get in its way.
    EXPECT_EQ(c.send("GET", "/tasks/?status=x").body.toArray()[0].toObject()["id"].toString(), "scripted");

    // A dropped reply closes the connection without an answer, which the client sees as status 0
    // and a network error.
    RestReply drop;
    drop.drop = true;
    // Standing: Qt resends a request once when a kept-alive connection closes.
    server.script("POST", "/sync/pull", drop);
    const Reply dropped = c.send("POST", "/sync/pull", QJsonObject{{"table_name", "tasks"}});
    EXPECT_EQ(dropped.status, 0);
    EXPECT_NE(dropped.error, QNetworkReply::NoError);
    // The standing script for the tasks has to go too: the next request expects the real, empty
    // list.
    server.clearScripts();
    EXPECT_EQ(c.send("GET", "/tasks/").body.toArray().size(), 0);

    server.delay("GET", "/auth/devices", 300, 1);
    QElapsedTimer timer;
    timer.start();
    const Reply slow = c.send("GET", "/auth/devices");
    EXPECT_EQ(slow.status, 200);  // delayed, still the real reply
    EXPECT_TRUE(slow.body.isArray());
    // Somewhat less than the 300 ms asked for, so that a timer firing a little early does not fail
    // the test.
    EXPECT_GE(timer.elapsed(), 250);

    const QList<RestRequest> seen = server.requestsTo("GET", "/auth/me");
    // Both requests are recorded, including the one that a script answered in place of the server.
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[0].header("Authorization"), "Bearer " + c.token.toUtf8());
    EXPECT_EQ(server.requestsTo("GET", "/tasks/*")[0].queryValue("status"), "x");
    EXPECT_EQ(server.requests().first().path, "/auth/me");
    EXPECT_EQ(server.requests().last().path, "/auth/devices");
}

TEST(DevServer, ADataFileKeepsAccountsSessionsAndRecordsAcrossARestart)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("dev-server.db"));
    QString token;
    QString personId;
    {
        // Lives in a block of its own, so this server is destroyed, and its file left, before the
        // second one opens the same file.
        DevServer first(DevServer::Options{.dataFile = file});
        ASSERT_NE(first.start(), 0);
        Client c(first);
        ASSERT_EQ(c.signUp(QStringLiteral("alice")).status, 200);
        // The token is carried over as it is, to show that the session itself survives and no new
        // sign-in is needed.
        token = c.token;
        const Reply created = c.send("POST", "/persons/", QJsonObject{{"name", "张三"}});
        ASSERT_LT(created.status, 300);
        personId = created.str("id");
        ASSERT_FALSE(personId.isEmpty());
    }

    DevServer second(DevServer::Options{.dataFile = file});
    ASSERT_NE(second.start(), 0);
    Client c(second);
    c.token = token;
    const Reply me = c.send("GET", "/auth/me");
    ASSERT_EQ(me.status, 200);
    EXPECT_EQ(me.str("username"), "alice");
    const Reply person = c.send("GET", "/persons/" + personId);
    ASSERT_EQ(person.status, 200);
    EXPECT_EQ(person.str("name"), QStringLiteral("张三"));
    // From here on the password has to do the work, without help from the session. The right one
    // is accepted and a wrong one refused, so the stored account can still check passwords after
    // the restart.
    c.token.clear();
    EXPECT_EQ(c.send("POST", "/auth/login", QJsonObject{{"username", "alice"}, {"password", "secret123"}}).status, 200);
    EXPECT_EQ(c.send("POST", "/auth/login", QJsonObject{{"username", "alice"}, {"password", "wrong-one"}}).status, 401);

    // Without a file a new server knows nothing of it.
    DevServer memory;
    ASSERT_NE(memory.start(), 0);
    Client m(memory);
    m.token = token;
    // The token means nothing to a server that keeps its data in memory and started empty.
    EXPECT_EQ(m.send("GET", "/auth/me").status, 401);
}

// The records are made in quick succession, and the order must hold for them all the same.
TEST_F(DevServerTest, ListsComeNewestFirst)
{
    Client a(server);
    a.signUp("gina");
    const QString user = server.userIdFor("gina");
    QStringList made;
    for (int i = 0; i < 6; ++i) {
        // Prepending builds the expected order, newest first, as the records are made.
        made.prepend(
            server.addRecord(user, "persons", QJsonObject{{"name", QStringLiteral("人%1").arg(i)}})["id"].toString());
        // Tasks are made in turn with the persons, so each list has to be sorted within its own
        // collection.
        server.addRecord(user, "tasks", QJsonObject{{"title", QStringLiteral("任务%1").arg(i)}});
    }
    QStringList listed;
    for (const QJsonValue &item : a.send("GET", "/persons/?page=1&page_size=50").object()["items"].toArray())
        listed << item.toObject()["id"].toString();
    EXPECT_EQ(listed, made);

    QStringList titles;
    for (const QJsonValue &item : a.send("GET", "/tasks/").body.toArray())
        titles << item.toObject()["title"].toString();
    // Number 5 was made last and therefore leads the list.
    EXPECT_EQ(titles, (QStringList{"任务5", "任务4", "任务3", "任务2", "任务1", "任务0"}));
}
