/*
 * Runs the store of people against a fake server and a real cache, and checks its lists, flags,
 * error texts and signals. A load asks the server and falls back on the cached people, marked
 * offline, when the request is dropped or fails with a 500. A search keeps results of its own,
 * which persons() shows in place of the loaded list until the search ends. Names by id are
 * gathered apart from both lists, from the cache and from records taken in. The later tests
 * overlap these paths: sliced cache reads, and a write or sign-out in the middle of one.
 */
#include "providers/auth_provider.h"
#include "providers/person_provider.h"
#include "services/app_services.h"
#include "services/cache_reader.h"
#include "services/local_database.h"
#include "services/person_service.h"

#include "support/async_test.h"
#include "support/log_capture.h"
#include "support/person_records.h"
#include "support/qt_printers.h"
#include "support/record_ids.h"
#include "support/test_context.h"
#include "support/test_session.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>

#include <algorithm>
#include <optional>

namespace {

const QString kToken = QStringLiteral("tok");
const QString kUser = QStringLiteral("u1");

// Without a name the person is called 人 plus the id, so p1 becomes 人p1, and an expected name of
// that form tells that a record kept its first name. The owner u1 equals kUser; a cached row of
// another owner would not be found for the signed-in user.
QJsonObject person(const QString &id, const QString &name = {})
{
    return QJsonObject{{"id", id},
                       {"user_id", "u1"},
                       {"name", name.isEmpty() ? QStringLiteral("人") + id : name},
                       {"company", "Moss"},
                       {"is_active", true}};
}

// People "<prefix>1" .. "<prefix>n".
QJsonArray people(int n, const QString &prefix = QStringLiteral("p"))
{
    QJsonArray out;
    for (int i = 1; i <= n; ++i)
        out.append(person(prefix + QString::number(i)));
    return out;
}

// The paged endpoint wraps its people in an object under "items". A delay holds the reply back so
// that a test can start a second call while the first still waits.
RestReply pageReply(const QJsonArray &items, int delayMs = 0)
{
    RestReply reply = RestReply::json(200, toJsonBytes(QJsonObject{{"items", items}}));
    reply.delayMs = delayMs;
    return reply;
}

// The search endpoint answers with the bare array, unlike the paged one.
RestReply listReply(const QJsonArray &items, int delayMs = 0)
{
    RestReply reply = RestReply::json(200, toJsonBytes(items));
    reply.delayMs = delayMs;
    return reply;
}

// Gives a test a new store over its own server and cache, signed in as u1, with a running count of
// changed(). A test that counts from a later point sets notifications back to 0 first.
class PersonProviderTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Signed in unless a test signs out.
        test::session().setToken(kToken);
        test::session().setUserId(kUser);
        QObject::connect(&store, &PersonProvider::changed, [this] { ++notifications; });
    }
    // The session is reached through a function and not owned by the fixture, so a sign-in left
    // standing could reach the next test.
    void TearDown() override { test::session().clear(); }

    // Waits for the whole load, so a test reads the final state and not one between two batches.
    void load(bool reset = true) { test::await(store.loadPersons(reset)); }
    // The names once the cache's have come: asking starts their read on the
    // cache's reader, and the store tells when they are in.
    PersonNames namesRead()
    {
        // Counts from just before the asking, so a signal sent earlier cannot be taken for the end
        // of this read.
        int told = 0;
        const QMetaObject::Connection counting =
            QObject::connect(&store, &PersonProvider::namesChanged, [&told] { ++told; });
        store.namesById();
        EXPECT_TRUE(test::spinUntil([&told] { return told > 0; }));
        // The lambda refers to a local of this call while the store lives on, so the connection
        // has to be cut before returning.
        QObject::disconnect(counting);
        return store.namesById();
    }

    TestContext ctx;
    LocalDatabase &db = ctx.database();
    // Built from ctx, which must stay declared above it. Members are destroyed in reverse order,
    // so the store goes before the services it works with.
    PersonProvider store{ctx.services().persons()};
    int notifications = 0;
};

}  // namespace

TEST_F(PersonProviderTest, FreshStore)
{
    EXPECT_TRUE(store.persons().isEmpty());
    EXPECT_FALSE(store.isLoading());
    EXPECT_FALSE(store.isOffline());
    EXPECT_EQ(store.page(), 1);
    EXPECT_EQ(store.pageSize(), 50);
    EXPECT_FALSE(store.hasMore());
    EXPECT_FALSE(store.isLoadingMore());
    EXPECT_FALSE(store.isSearching());
    EXPECT_EQ(store.dataVersion(), 0);
    EXPECT_FALSE(store.error());

    // hasMore is false on a new store, so loadMore ends without a request and without a signal.
    test::await(store.loadMore());
    EXPECT_TRUE(ctx.server.requests().isEmpty());
    EXPECT_EQ(notifications, 0);
}

TEST_F(PersonProviderTest, AFullPageMeansMore)
{
    // Whether there is more is judged by the length of the page against the page size of 50: a
    // full page says yes, 49 say the list has ended. A user with exactly 50 people is therefore
    // still told there is more.
    for (const int size : {50, 49}) {
        SCOPED_TRACE(size);
        ctx.server.on("GET", "/persons/", pageReply(people(size)));
        load();
        // The second round loads with a reset, so it gives 49 and not 50 + 49.
        EXPECT_EQ(store.loadedPersons().size(), size);
        EXPECT_EQ(store.hasMore(), size == 50);
        EXPECT_FALSE(store.isLoading());
    }
}

TEST_F(PersonProviderTest, LoadMorePagesForwardOnce)
{
    ctx.server.on("GET", "/persons/", pageReply(people(50)));
    load();
    ctx.server.clearRequests();
    ctx.server.on("GET", "/persons/", pageReply(people(20, QStringLiteral("q")), 100));

    QList<bool> loadingMore;
    // Records the flag at every signal: it has to be up by the first one and down again at the
    // last, or a view that redraws on changed() would show the wrong state.
    QObject::connect(&store, &PersonProvider::changed, [&] { loadingMore.append(store.isLoadingMore()); });
    auto first = store.loadMore();
    // The task runs up to its first wait before the call returns, so the flag is already up here.
    // The reply's delay of 100 ms keeps it up while the second call is made.
    ASSERT_TRUE(store.isLoadingMore());
    EXPECT_FALSE(store.isLoading());
    test::await(store.loadMore());  // runs while the first waits: does nothing
    test::await(std::move(first));

    ASSERT_EQ(ctx.server.requests().size(), 1);
    EXPECT_EQ(ctx.server.requests().first().queryValue("page"), QStringLiteral("2"));
    EXPECT_EQ(store.page(), 2);
    // 50 people of page 1 and 20 of page 2. As 20 is less than a full page, hasMore drops, and the
    // last loadMore below sends nothing.
    EXPECT_EQ(store.loadedPersons().size(), 70);
    EXPECT_FALSE(store.hasMore());
    EXPECT_EQ(loadingMore.first(), true);
    EXPECT_EQ(loadingMore.last(), false);

    test::await(store.loadMore());
    EXPECT_EQ(ctx.server.requests().size(), 1);
}

TEST_F(PersonProviderTest, PageWithoutResetAppendsOnlyNewPeopleAndRefreshesNobody)
{
    ctx.server.on("GET", "/persons/", pageReply(people(3)));
    load();
    // p1 is loaded already and is skipped together with its new name. n1 is new and both copies
    // stay, because a page is compared with the people loaded before it and not with itself. The
    // last record has no id.
    QJsonArray next{person("p1", QStringLiteral("改过的名字")), person("n1"), person("n1"),
                    QJsonObject{{"name", "无id"}}};
    ctx.server.on("GET", "/persons/", pageReply(next));

    load(false);

    // The one without an id was kept as well, though the cache could not keep
    // it: now it is left out of the page as of the cache (one verdict per person).
    EXPECT_EQ(test::idsOf(store.loadedPersons()), (QStringList{"p1", "p2", "p3", "n1", "n1"}));
    EXPECT_EQ(store.loadedPersons().first().name(), QStringLiteral("人p1"));
}

TEST_F(PersonProviderTest, PagesSkipEveryLoadedIdAlsoAfterOtherChanges)
{
    ctx.server.on("GET", "/persons/", pageReply(people(50)));
    load();
    // Page 2 repeats a person of page 1 and brings one new.
    ctx.server.on("GET", "/persons/", pageReply(QJsonArray{person("p7"), person("n1")}));
    load(false);
    ASSERT_EQ(store.loadedPersons().size(), 51);

    // Changes between pages count: a picked person, a removed one, a replaced list.
    store.upsertPersons(test::people({person("u1")}));
    ctx.server.onJson("DELETE", "/persons/p3", 200, QJsonObject{});
    ASSERT_TRUE(test::await(store.deletePerson(QStringLiteral("p3"))));
    // The store holds u1, the 49 people left of page 1, and n1, which makes 51. From this page u1
    // and n1 are skipped, while p3 counts as new because it was deleted, and n2 is new as well:
    // 53, with the added ones at the end.
    ctx.server.on("GET", "/persons/", pageReply(QJsonArray{person("u1"), person("n1"), person("p3"), person("n2")}));
    load(false);
    EXPECT_EQ(store.loadedPersons().size(), 53);
    EXPECT_EQ(test::idsOf(store.loadedPersons()).mid(50), (QStringList{"n1", "p3", "n2"}));

    store.setAll(test::people({person("s1")}));
    // After setAll the known ids are those of the new list alone, so s1 is skipped and n1, which
    // was known before, is taken in again.
    ctx.server.on("GET", "/persons/", pageReply(QJsonArray{person("s1"), person("n1")}));
    load(false);
    EXPECT_EQ(test::idsOf(store.loadedPersons()), (QStringList{"s1", "n1"}));
}

TEST_F(PersonProviderTest, ResetLoadOfflineShowsTheCachedPeopleAsOffline)
{
    QList<QJsonObject> cached;
    for (const QJsonValue &p : people(60, QStringLiteral("c")))
        cached.append(p.toObject());
    // Sixty is more than a page of 50, so this also shows that the page-length rule is not applied
    // to people from the cache.
    db.cachePersons(cached);
    // A connection that breaks and a server that answers with an error of its own must lead to the
    // same result.
    for (const RestReply &reply : {RestReply{.drop = true}, RestReply::json(500, R"({"detail":"boom"})")}) {
        ctx.server.on("GET", "/persons/", reply);

        // The second round starts from a store that is offline already and holds the same 60
        // people; the reset keeps them from being added twice.
        load();

        EXPECT_EQ(store.loadedPersons().size(), 60);
        EXPECT_TRUE(store.isOffline());
        EXPECT_FALSE(store.hasMore()) << "the cache is read whole";
    }
    // The next server read clears it.
    ctx.server.on("GET", "/persons/", pageReply(people(3)));
    load();
    EXPECT_EQ(store.loadedPersons().size(), 3);
    EXPECT_FALSE(store.isOffline());
}

TEST_F(PersonProviderTest, ResetLoadEndsASearch)
{
    ctx.server.on("GET", "/persons/search", listReply(QJsonArray{person("s1")}));
    test::await(store.searchPersons(QStringLiteral("张")));
    ASSERT_TRUE(store.isSearching());
    EXPECT_EQ(test::idsOf(store.persons()), QStringList{"s1"});

    ctx.server.on("GET", "/persons/", pageReply(people(2)));
    load();

    // Were the search left standing, persons() would go on showing s1 and hide the people just
    // loaded.
    EXPECT_FALSE(store.isSearching());
    EXPECT_TRUE(store.searchResults().isEmpty());
    EXPECT_EQ(test::idsOf(store.persons()), (QStringList{"p1", "p2"}));
}

TEST_F(PersonProviderTest, BlankSearchEndsTheSearchWithoutARequest)
{
    ctx.server.on("GET", "/persons/", pageReply(people(2)));
    load();
    ctx.server.on("GET", "/persons/search", listReply(QJsonArray{person("s1")}));
    test::await(store.searchPersons(QStringLiteral("x")));
    ctx.server.clearRequests();

    // Spaces alone count as no search text. The loaded people come back into view from what the
    // store still holds, which is why no request may be seen.
    test::await(store.searchPersons(QStringLiteral("   ")));

    EXPECT_TRUE(ctx.server.requests().isEmpty());
    EXPECT_FALSE(store.isSearching());
    EXPECT_EQ(test::idsOf(store.persons()), (QStringList{"p1", "p2"}));
}

TEST_F(PersonProviderTest, AnOlderSearchReplyNeverReplacesANewerOne)
{
    ctx.server.enqueue("GET", "/persons/search", listReply(QJsonArray{person("old")}, 300));
    ctx.server.enqueue("GET", "/persons/search", listReply(QJsonArray{person("new")}));

    auto slow = store.searchPersons(QStringLiteral("张"));
    // Queued replies go out in the order of the requests. Waiting until the first request has
    // arrived makes sure that the old search gets the slow reply and the new one the quick reply.
    test::spinUntil([&] { return ctx.server.requests().size() == 1; });
    test::await(store.searchPersons(QStringLiteral("张三")));
    EXPECT_EQ(test::idsOf(store.persons()), QStringList{"new"});
    // Lets the late reply come in before the final check; without this wait the test would end
    // before anything could be replaced.
    test::await(std::move(slow));

    EXPECT_EQ(test::idsOf(store.persons()), QStringList{"new"});
    // Two searches raised the flag, and the one overtaken must not leave it up.
    EXPECT_FALSE(store.isLoading());
}

TEST_F(PersonProviderTest, ALateSearchReplyDoesNotReviveAnEndedSearch)
{
    ctx.server.on("GET", "/persons/search", listReply(QJsonArray{person("late")}, 300));

    auto slow = store.searchPersons(QStringLiteral("张"));
    test::spinUntil([&] { return ctx.server.requests().size() == 1; });
    // An empty text sends no request, so nothing but the slow reply is still on its way. Ending
    // the search has to make that reply out of date, just as a newer search would.
    test::await(store.searchPersons(QString()));
    test::await(std::move(slow));

    EXPECT_FALSE(store.isSearching());
    EXPECT_TRUE(store.searchResults().isEmpty());
    EXPECT_FALSE(store.isLoading());
}

TEST_F(PersonProviderTest, ALoadSupersededByAResetIsDropped)
{
    ctx.server.enqueue("GET", "/persons/", pageReply(people(3, QStringLiteral("old")), 300));
    ctx.server.enqueue("GET", "/persons/", pageReply(people(2, QStringLiteral("new"))));

    auto slow = store.loadPersons(true);
    // As with the searches, the slow reply has to be taken by the first load before the second one
    // asks.
    test::spinUntil([&] { return ctx.server.requests().size() == 1; });
    test::await(store.loadPersons(true));
    test::await(std::move(slow));

    // The late page of three is dropped whole: neither does it replace the newer two people nor
    // are old1 to old3 added to them.
    EXPECT_EQ(test::idsOf(store.loadedPersons()), (QStringList{"new1", "new2"}));
    EXPECT_FALSE(store.isLoading());
}

TEST_F(PersonProviderTest, AddCountsEveryRecordReply)
{
    ctx.server.onJson("POST", "/persons/", 201, person("srv"));
    NewPerson fields;
    fields.name = QStringLiteral("新人");

    const auto online = test::await(store.addPerson(fields));
    // Two things are told apart in the result: whether there is one at all says if the add
    // succeeded, and an empty person in it says that no record came back.
    ASSERT_TRUE(online);
    EXPECT_EQ(test::idsOf(store.loadedPersons()), QStringList{"srv"});
    EXPECT_EQ(store.dataVersion(), 1);
    EXPECT_FALSE(store.isOffline());

    // Offline the client record counts the same.
    const auto offline = test::await(store.addPerson(fields));
    ASSERT_TRUE(offline && !offline->isEmpty());
    EXPECT_EQ(store.loadedPersons().first().id(), offline->id());
    EXPECT_EQ(store.loadedPersons().size(), 2);
    EXPECT_EQ(store.dataVersion(), 2);
    EXPECT_FALSE(store.isOffline());
    EXPECT_FALSE(store.isLoading());

    // A reply that is no record adds nobody and does not count.
    ctx.server.on("POST", "/persons/", RestReply::empty(201));
    // A 201 without a body is still a success, so there is a result, but with no record in it the
    // version stays at 2.
    EXPECT_TRUE(test::await(store.addPerson(fields)));
    EXPECT_EQ(store.dataVersion(), 2);
}

TEST_F(PersonProviderTest, AddWhoseCacheWriteFailsReportsIt)
{
    QFile blocker(ctx.path(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The path leads through blocker, which is a plain file and not a directory, so the database
    // file cannot be created there and writes to this cache fail.
    LocalDatabase broken(ctx.path(QStringLiteral("blocker/db/quillmoss.db")));
    PersonService brokenService(broken);
    PersonProvider store(brokenService);  // this test's, over the cache that fails
    NewPerson fields;
    fields.name = QStringLiteral("新人");

    EXPECT_FALSE(test::await(store.addPerson(fields)));

    // A cache that cannot keep the person is no outage.
    EXPECT_FALSE(store.isOffline());
    // The general text for a failed add; a full disk has a text of its own, which the next test
    // checks.
    EXPECT_EQ(store.error(), QStringLiteral("添加失败，请稍后重试"));
    EXPECT_EQ(store.dataVersion(), 0);
    EXPECT_TRUE(store.loadedPersons().isEmpty());
}

TEST_F(PersonProviderTest, AnAddOnAFullDiskSaysSoIsLoggedAndKeepsWhatWasSaved)
{
    test::session().setToken(std::nullopt);  // every add is a cache write
    NewPerson fields;
    fields.name = QStringLiteral("先存的");
    const auto first = test::await(store.addPerson(fields));
    ASSERT_TRUE(first && !first->isEmpty());
    const QString savedId = first->id();
    // No room beyond the pages the file holds now (SQLite raises a lower limit
    // to them); a long note needs more.
    db.limitPagesForTesting(1);
    fields.name = QStringLiteral("新人");
    fields.notes = QString(64 * 1024, QLatin1Char('x'));
    LogCapture log;

    EXPECT_FALSE(test::await(store.addPerson(fields)));

    EXPECT_EQ(store.error(), QStringLiteral("磁盘空间不足，保存失败"));
    EXPECT_EQ(log.linesStartingWith(QStringLiteral("LocalDatabase: the disk is full")).size(), 1)
        << log.lines().join('\n').toStdString();
    // The failed add may leave no trace in any of three places: the cached rows, the ids marked as
    // changed locally and the shown list all hold the first person alone.
    EXPECT_EQ(test::idsOf(db.getCachedPersons(kUser)), QStringList{savedId});
    EXPECT_EQ(db.getLocallyUpdatedIds(QStringLiteral("persons")), QSet<QString>{savedId});
    EXPECT_EQ(test::idsOf(store.loadedPersons()), QStringList{savedId});
}

TEST_F(PersonProviderTest, OnlineUpdateReplacesOfflineUpdateMerges)
{
    ctx.server.on("GET", "/persons/", pageReply(people(2)));
    load();
    QJsonObject reply = person("p1", QStringLiteral("新名"));
    // The loaded p1 has no such field, so finding it afterwards proves that the record shown is
    // the server's reply.
    reply.insert("relation_count", 4);
    ctx.server.onJson("PUT", "/persons/p1", 200, reply);
    PersonChanges rename;
    rename.name = QStringLiteral("新名");

    EXPECT_TRUE(test::await(store.updatePerson(QStringLiteral("p1"), QStringLiteral("朋友"), rename)));
    // The whole record is compared, so a field left over from the old one would fail the check as
    // well.
    EXPECT_EQ(store.loadedPersons().first().toJson(), reply);
    // The store always sends "other" as the category.
    EXPECT_EQ(FakeServer::jsonBody(ctx.server.requestsTo("PUT", "/persons/p1").first())["category"],
              QJsonValue("other"));

    PersonChanges phone;
    phone.phone = QStringLiteral("139");
    // The change carries a phone number and nothing else. The name and company checked below have
    // to come from the record the store already holds.
    EXPECT_TRUE(test::await(store.updatePerson(QStringLiteral("p2"), std::nullopt, phone)));
    const Person &merged = store.loadedPersons()[1];
    EXPECT_EQ(merged.value("phone"), QJsonValue("139"));
    EXPECT_EQ(merged.name(), QStringLiteral("人p2"));
    EXPECT_EQ(merged.company(), QStringLiteral("Moss"));
    EXPECT_FALSE(store.isLoading());
}

TEST_F(PersonProviderTest, OfflineUpdateOfAnUncachedShownPersonStoresTheWholeRecord)
{
    ctx.server.on("GET", "/persons/search", listReply(QJsonArray{person("s1")}));
    test::await(store.searchPersons(QStringLiteral("张")));  // search results are not cached
    PersonChanges phone;
    phone.phone = QStringLiteral("139");

    // s1 is known from the search results alone, and the cache has no row to update. The store has
    // to add the change to the shown record and save all of it, or the new row would hold a phone
    // number without a name.
    EXPECT_TRUE(test::await(store.updatePerson(QStringLiteral("s1"), std::nullopt, phone)));

    // Neither list changes for a person only among the search results.
    EXPECT_FALSE(store.searchResults().first().contains(QStringLiteral("phone")));
    const QList<QJsonObject> cached = db.getCachedPersons(kUser);
    ASSERT_EQ(cached.size(), 1);
    EXPECT_EQ(cached[0]["name"], QJsonValue("人s1"));
    EXPECT_EQ(cached[0]["phone"], QJsonValue("139"));
}

TEST_F(PersonProviderTest, UpdateThatCannotBeKeptIsAFailure)
{
    PersonChanges phone;
    phone.phone = QStringLiteral("139");

    // ghost is in neither list nor in the cache, so there is no record the change could be added
    // to. It must fail without leaving an entry that waits for a sync.
    EXPECT_FALSE(test::await(store.updatePerson(QStringLiteral("ghost"), std::nullopt, phone)));

    EXPECT_EQ(store.error(), QStringLiteral("更新失败，请稍后重试"));
    EXPECT_TRUE(db.getPendingSync(kUser, QStringLiteral("persons")).isEmpty());
}

TEST_F(PersonProviderTest, DeleteRemovesFromBothListsAlsoWhenOnlyCached)
{
    ctx.server.on("GET", "/persons/", pageReply(people(2)));
    load();
    ctx.server.on("GET", "/persons/search", listReply(QJsonArray{person("p1")}));
    test::await(store.searchPersons(QStringLiteral("人")));

    // The connection breaks before an answer comes, which sends the deletion to the cache. The
    // search above put p1 into the results too, so it has to go from two lists.
    ctx.server.on("DELETE", "/persons/p1", RestReply{.drop = true});
    EXPECT_TRUE(test::await(store.deletePerson(QStringLiteral("p1"))));

    EXPECT_EQ(test::idsOf(store.loadedPersons()), QStringList{"p2"});
    EXPECT_TRUE(store.searchResults().isEmpty());
    // Deleted in the cache because the server could not be reached: still offline.
    EXPECT_TRUE(store.isOffline());
    // The deletion waits here as one entry for the next sync.
    EXPECT_EQ(db.getPendingSync(kUser, QStringLiteral("persons")).size(), 1);
}

TEST_F(PersonProviderTest, DeleteFailuresKeepThePerson)
{
    auto auth = ctx.signedIn();
    ctx.server.on("GET", "/persons/", pageReply(people(2)));
    load();

    // 401: nothing was deleted anywhere.
    ctx.server.onJson("DELETE", "/persons/p1", 401, QJsonObject{});
    // A refusal is an answer, unlike a broken connection, so the store must not fall back on
    // deleting in the cache.
    EXPECT_FALSE(test::await(store.deletePerson(QStringLiteral("p1"))));
    EXPECT_EQ(test::idsOf(store.loadedPersons()), (QStringList{"p1", "p2"}));
    EXPECT_EQ(store.error(), QStringLiteral("删除失败，请稍后重试"));

    // Signed out, a person the cache never held cannot be deleted.
    auth.reset();
    test::session().setToken(std::nullopt);
    EXPECT_FALSE(test::await(store.deletePerson(QStringLiteral("ghost"))));
    EXPECT_FALSE(store.isOffline());  // no request went unanswered
    EXPECT_FALSE(store.isLoading());
}

TEST_F(PersonProviderTest, SetAllReplacesTheLoadedPeopleOnly)
{
    ctx.server.on("GET", "/persons/", pageReply(people(50)));
    load();
    QList<QJsonObject> all;
    for (const QJsonValue &p : people(500, QStringLiteral("a")))
        all.append(p.toObject());
    notifications = 0;

    // The 500 people take the place of the 50 loaded, in one signal and not one per person.
    store.setAll(test::people(all));

    EXPECT_EQ(store.loadedPersons().size(), 500);
    // hasMore and page still describe the paging of the last server load: a full first page.
    // Handing over a list says nothing about what the server has left.
    EXPECT_TRUE(store.hasMore());
    EXPECT_EQ(store.page(), 1);
    EXPECT_EQ(notifications, 1);
}

TEST_F(PersonProviderTest, UpsertMergesPickedPeopleInFront)
{
    ctx.server.on("GET", "/persons/", pageReply(QJsonArray{person("B"), person("C")}));
    load();
    notifications = 0;

    // None of the three calls brings anyone new: an empty list, two people already loaded, one of
    // them under another name, and records whose id is missing or empty. A view must not be told
    // of any.
    store.upsertPersons(test::people({}));
    store.upsertPersons(test::people({person("B"), person("C", QStringLiteral("新名字"))}));
    store.upsertPersons(test::people({QJsonObject{{"name", "无id"}}, QJsonObject{{"id", ""}}, QJsonObject{}}));
    EXPECT_EQ(notifications, 0);

    // A and D are new and go in front in the order given. B is loaded already and keeps its place
    // and its name, and the second A is dropped, so the first one's name stands. Repeats within
    // one call are removed here, unlike those within a page from the server.
    store.upsertPersons(test::people(
        {person("A"), person("B", QStringLiteral("改名")), person("A", QStringLiteral("重复")), person("D")}));

    EXPECT_EQ(notifications, 1);
    EXPECT_EQ(test::idsOf(store.loadedPersons()), (QStringList{"A", "D", "B", "C"}));
    EXPECT_EQ(store.loadedPersons()[0].name(), QStringLiteral("人A"));
    EXPECT_EQ(store.loadedPersons()[2].name(), QStringLiteral("人B"));
    // Picking someone to show is no edit: the version stays and nothing waits for a sync.
    EXPECT_EQ(store.dataVersion(), 0);
    EXPECT_TRUE(db.getPendingSync(kUser, QStringLiteral("persons")).isEmpty());
}

TEST_F(PersonProviderTest, NamesByIdAreOfEveryPersonTheUserHas)
{
    // The cache holds everyone after a sync; another user's and an inactive row name no one.
    QJsonObject gone = person("Z");
    gone.insert("is_active", 0);
    QJsonObject theirs = person("Y");
    theirs.insert("user_id", "u2");
    db.cachePersons({person("C", QStringLiteral("缓存的C")), person("X"), gone, theirs});
    int changes = 0;
    QObject::connect(&store, &PersonProvider::namesChanged, [&] { ++changes; });

    // The cache has not been asked yet, so the one signal comes from the names in this list. The
    // second A and the record without an id add nothing.
    store.setAll(test::people(
        {person("A"), person("B"), person("A", QStringLiteral("后来的A")), QJsonObject{{"name", "无id"}}}));
    EXPECT_EQ(changes, 1);
    const PersonNames first = namesRead();
    // The read of the cache sent a signal too, so the count is put back; 2 below then means
    // exactly one more change.
    changes = 1;
    EXPECT_EQ(first.value("A"), QStringLiteral("人A"));  // the first of an id wins
    EXPECT_EQ(first.value("C"), QStringLiteral("缓存的C"));
    EXPECT_EQ(first.value("X"), QStringLiteral("人X"));
    EXPECT_FALSE(first.contains("Z"));
    EXPECT_FALSE(first.contains("Y"));
    EXPECT_FALSE(first.contains(""));

    // What the store takes in renames; a list that no longer shows someone keeps their name.
    store.setAll(test::people({person("A", QStringLiteral("改名")), person("C")}));
    EXPECT_EQ(store.namesById().value("A"), QStringLiteral("改名"));
    EXPECT_EQ(store.namesById().value("C"), QStringLiteral("人C"));
    EXPECT_EQ(store.namesById().value("B"), QStringLiteral("人B"));
    EXPECT_EQ(changes, 2);
    store.setAll(test::people({person("A", QStringLiteral("改名")), person("C")}));
    EXPECT_EQ(changes, 2);  // nothing new

    // Names come in by every path that brings records: a list set whole, picked people and, below,
    // search results, whose names stay after the search has ended.
    store.upsertPersons(test::people({person("D")}));
    EXPECT_EQ(store.namesById().value("D"), QStringLiteral("人D"));

    ctx.server.on("GET", "/persons/search", listReply(QJsonArray{person("s1", QStringLiteral("搜到的"))}));
    test::await(store.searchPersons(QStringLiteral("搜")));
    EXPECT_EQ(store.namesById().value("s1"), QStringLiteral("搜到的"));
    EXPECT_EQ(store.namesById().value("X"), QStringLiteral("人X"));
    test::await(store.searchPersons(QString()));
    EXPECT_EQ(store.namesById().value("s1"), QStringLiteral("搜到的"));

    // A deletion takes the name; signing out takes them all.
    ctx.server.onJson("DELETE", "/persons/D", 200, QJsonObject{{"id", "D"}});
    ASSERT_TRUE(test::await(store.deletePerson(QStringLiteral("D"))));
    EXPECT_FALSE(store.namesById().contains("D"));
    store.clear();
    // clear() has dropped the gathered names, so the next read starts from nothing and brings Y
    // alone, the one active person of u2 in the cache.
    test::session().setUserId(QStringLiteral("u2"));
    EXPECT_EQ(namesRead(), (PersonNames{{"Y", QStringLiteral("人Y")}}));
}

TEST_F(PersonProviderTest, NamesAreReadAgainAfterAPullChangedTheCache)
{
    db.cachePersons({person("A")});
    EXPECT_EQ(namesRead(), (PersonNames{{"A", QStringLiteral("人A")}}));
    int changes = 0;
    QObject::connect(&store, &PersonProvider::namesChanged, [&] { ++changes; });

    // A pull writes its pages in one go; the cache says so once it is in.
    const QByteArray page = toJsonBytes(QJsonArray{person("A", QStringLiteral("新A")), person("B")});
    // The three calls belong together: begin, add the pages, then write them out. The signal is
    // awaited after the last one, and asking again has to give both the changed name and the new
    // person.
    db.beginPagedRecords(QStringLiteral("persons"));
    db.addPagedRecords(QStringLiteral("persons"), {page, {}});
    db.writePagedRecords(QStringLiteral("persons"));
    ASSERT_TRUE(test::spinUntil([&] { return changes == 1; }));
    EXPECT_EQ(namesRead(), (PersonNames{{"A", QStringLiteral("新A")}, {"B", QStringLiteral("人B")}}));
    changes = 1;

    // Another table's pull leaves the names as they are.
    db.beginPagedRecords(QStringLiteral("tasks"));
    db.writePagedRecords(QStringLiteral("tasks"));
    // Gives a signal that was queued the chance to arrive; without this turn the count could be 1
    // merely because it was looked at too early.
    QCoreApplication::processEvents();
    EXPECT_EQ(changes, 1);
}

TEST_F(PersonProviderTest, UpsertDuringASearchLeavesTheShownResults)
{
    ctx.server.on("GET", "/persons/search", listReply(QJsonArray{person("s1")}));
    test::await(store.searchPersons(QStringLiteral("张")));

    // A goes into the loaded list, which the search hides, and shows once the search has ended.
    store.upsertPersons(test::people({person("A")}));

    EXPECT_EQ(test::idsOf(store.persons()), QStringList{"s1"});
    EXPECT_EQ(test::idsOf(store.loadedPersons()), QStringList{"A"});
}

TEST_F(PersonProviderTest, RefreshFromCacheMarksTheListOffline)
{
    db.cachePersons({person("c1"), person("c2")});

    test::await(store.refreshFromCache());

    EXPECT_EQ(test::idsOf(store.loadedPersons()).size(), 2);
    // The list counts as offline because of where it came from: the cache was asked for directly,
    // with no failed request before it.
    EXPECT_TRUE(store.isOffline());
    EXPECT_EQ(store.error(), QStringLiteral("离线模式 - 显示缓存数据"));
    EXPECT_FALSE(store.isLoading());
}

namespace {

// A change as one line: "none", "reset", "replaced 1,3", "inserted 0+2", "removed 4".
QString described(const PersonsChange &change)
{
    // Filled for replaced and removed rows, which may lie apart. An insert is one run and is told
    // by its first row and its length instead.
    QStringList rows;
    for (const qsizetype row : change.rows)
        rows << QString::number(row);
    switch (change.kind) {
    case PersonsChange::Kind::None:
        return QStringLiteral("none");
    case PersonsChange::Kind::Reset:
        return QStringLiteral("reset");
    case PersonsChange::Kind::Replaced:
        return QStringLiteral("replaced ") + rows.join(',');
    case PersonsChange::Kind::Inserted:
        return QStringLiteral("inserted %1+%2").arg(change.first).arg(change.count);
    case PersonsChange::Kind::Removed:
        return QStringLiteral("removed ") + rows.join(',');
    }
    // Reached by a value outside the cases alone. The switch has no default, so a compiler can
    // warn when a kind is added and not handled.
    return {};
}

// The objects handed back still share their data with the records in the store, and setAll reports
// "none" when it gets them back untouched. A step that wants a row reported has to write to its
// object first.
QList<QJsonObject> recordsOf(const QList<Person> &people)
{
    QList<QJsonObject> records;
    for (const Person &p : people)
        records.append(p.toJson());
    return records;
}

}  // namespace

TEST_F(PersonProviderTest, EveryChangeSaysWhatItDidToTheShownPeople)
{
    // A full page, so that hasMore is up and the later step for the next page really sends a
    // request.
    ctx.server.on("GET", "/persons/", pageReply(people(50)));
    load();
    QStringList said;
    QObject::connect(&store, &PersonProvider::personsChanged,
                     [&](const PersonsChange &change) { said << described(change); });
    notifications = 0;
    ctx.server.onJson("POST", "/persons/", 201, person("n1"));
    ctx.server.onJson("PUT", "/persons/p3", 200, person("p3", QStringLiteral("新名")));
    ctx.server.onJson("DELETE", "/persons/p2", 200, QJsonObject{{"ok", true}});
    ctx.server.on("GET", "/persons/search", listReply(QJsonArray{person("s1")}));

    // The steps build on one another, and the row numbers follow from that. After two people are
    // picked and one is added the list starts n1, a1, a2, p1, p2, p3, so updating p3 says row 5
    // and deleting p2 row 4. "none" stands for a signal that left the shown rows alone.
    const struct {
        const char *name;
        std::function<void()> change;
        QStringList expected;
    } steps[] =
        {
            {"the same records again", [&] { store.setAll(test::people(recordsOf(store.loadedPersons()))); }, {"none"}},
            {"one record renewed, the same ids",
             [&] {
        QList<QJsonObject> records = recordsOf(store.loadedPersons());
        records[1].insert("name", QStringLiteral("改名"));
        records[4] = QJsonObject(records[4]);  // an equal copy, not the same object: renewed too
        // Writing to the object, even the value it has, gives it data of its own. That is what
        // gets row 4 reported beside row 1, although no field of it differs.
        records[4].insert("company", records[4]["company"]);
        store.setAll(test::people(records));
             },
             {"replaced 1,4"}},
            {"people picked in front, a known one skipped",
             [&] {
        // p1 is skipped, so the two new people form one unbroken run at the top.
        store.upsertPersons(test::people({person("a1"), person("p1"), person("a2")}));
             },
             {"inserted 0+2"}},
      {"a person added",
       [&] { test::await(store.addPerson(NewPerson{.name = QStringLiteral("新人")})); },
       {"none", "inserted 0+1"}},
      {"a person updated",
       [&] { test::await(store.updatePerson(QStringLiteral("p3"), std::nullopt, PersonChanges{})); },
       {"none", "replaced 5"}},
      {"a person deleted", [&] { test::await(store.deletePerson(QStringLiteral("p2"))); }, {"none", "removed 4"}},
      {"the next page",
       [&] {
        // p9 is loaded already, so two people are new. The store holds 52 by now, the 50 loaded
        // with a1, a2 and n1 added and p2 deleted, so they go in at row 52.
        ctx.server.on("GET", "/persons/", pageReply(QJsonArray{person("q1"), person("p9"), person("q2")}));
        test::await(store.loadMore());
       },
       {"none", "none", "inserted 52+2", "none"}},
        {"the ids in another order",
         [&] {
        QList<QJsonObject> records = recordsOf(store.loadedPersons());
        // The same people in other rows cannot be told as replaced, inserted or removed rows, so a
        // reset is expected.
        records.swapItemsAt(0, 1);
        store.setAll(test::people(records));
         },
         {"reset"}},
        {"a search starts and answers",
         [&] { test::await(store.searchPersons(QStringLiteral("人"))); },
         {"reset", "reset"}},
        {"the loaded list changes behind the search",
         [&] { store.upsertPersons(test::people({person("b1")})); },
         {"none"}},
        {"the search ends", [&] { test::await(store.searchPersons(QString())); }, {"reset"}},
        {"a repeated id",
         [&] {
        store.setAll(test::people({person("c1"), person("c1"), person("c2")}));
         },
         {"reset"}},
        {"then any change resets",
         [&] {
        // One name differs, but c1 stands for two rows here, and a row can no longer be told by
        // its id. A reset is expected in place of "replaced 0".
        store.setAll(test::people({person("c1", QStringLiteral("改")), person("c1"), person("c2")}));
         },
         {"reset"}},
        {"a reset load", [&] { load(); }, {"reset", "reset"}},
        };
    for (const auto &step : steps) {
        said.clear();
        notifications = 0;
        step.change();
        EXPECT_EQ(said, step.expected) << step.name;
        EXPECT_EQ(notifications, said.size()) << step.name << ": one description before every changed()";
    }
}

namespace {

// `n` active people of the user, "<prefix>1" on.
void cachePeopleOf(LocalDatabase &db, const QString &userId, int n, const QString &prefix)
{
    QList<QJsonObject> cached;
    for (const QJsonValue &p : people(n, prefix)) {
        QJsonObject row = p.toObject();
        // people() makes everyone belong to u1, so the owner has to be set again for rows of
        // another user.
        row.insert("user_id", userId);
        cached.append(row);
    }
    db.cachePersons(cached);
}

}  // namespace

TEST_F(PersonProviderTest, TheCachedPeopleShowFromTheirFirstRowsOnAndFillAsTheRestCome)
{
    cachePeopleOf(db, kUser, 1000, QStringLiteral("c"));
    ctx.server.on("GET", "/persons/", RestReply::json(500, R"({"detail":"boom"})"));
    struct Shown {
        qsizetype people;
        bool loading;
    };
    QList<Shown> shown;
    QObject::connect(&store, &PersonProvider::changed, [&] {
        // Signals sent before the first people are in would put a 0 at the front and hide the size
        // of the first batch.
        if (!store.loadedPersons().isEmpty())
            shown.append({store.loadedPersons().size(), store.isLoading()});
    });

    load();

    ASSERT_GE(shown.size(), 2);
    // A thousand rows are more than one batch, so the first ones must be on show while the flag
    // still says that the load goes on.
    EXPECT_EQ(shown.first().people, CacheReader::firstBatchRows);
    EXPECT_TRUE(shown.first().loading) << "the rest is still to come";
    // The list may grow or stay as it is from one signal to the next; a drop would mean that
    // people vanished while the rest came in.
    for (qsizetype i = 1; i < shown.size(); ++i)
        EXPECT_GE(shown[i].people, shown[i - 1].people);
    EXPECT_EQ(shown.last().people, 1000);
    EXPECT_FALSE(shown.last().loading);
    EXPECT_TRUE(store.isOffline());
    // The batches must keep the order of the cache, so both ends are checked.
    EXPECT_EQ(store.loadedPersons().first().id(), QStringLiteral("c1"));
    EXPECT_EQ(store.loadedPersons().last().id(), QStringLiteral("c1000"));
}

TEST_F(PersonProviderTest, ABigBatchOfCachedPeopleComesInSlicesEachToldAsItsOwnInsertInOrder)
{
    // The reader's batches grow past a slice: 100, 200, 400, 800, 1600, 900.
    const int cached = 4000;
    cachePeopleOf(db, kUser, cached, QStringLiteral("c"));
    ctx.server.on("GET", "/persons/", RestReply::json(500, R"({"detail":"boom"})"));
    qsizetype shown = 0;
    qsizetype largest = 0;
    bool inOrder = true;
    QObject::connect(&store, &PersonProvider::personsChanged, [&](const PersonsChange &change) {
        if (change.kind == PersonsChange::Kind::Inserted) {
            // shown still has the size from before this change, so an insert at the end starts
            // exactly there: with 100 people in, the next one has to begin at row 100.
            inOrder = inOrder && change.first == shown;
            largest = std::max(largest, change.count);
        } else if (change.kind == PersonsChange::Kind::Reset) {
            // A reset makes a view rebuild all its rows, so it counts with the full length of the
            // list.
            largest = std::max(largest, store.loadedPersons().size());
        }
        // The signal comes after the list has changed, so this is the size the next insert has to
        // start from.
        shown = store.loadedPersons().size();
    });

    // Read, then served again from what was read: the same slices, with the
    // tables grown in turns of their own, then on a worker.
    QList<Person> first;
    // The limit is a static of the class and would reach other stores too, so the value found is
    // kept and put back after the last round.
    const qsizetype growAside = PersonProvider::growAsideRows;
    for (const auto &[round, aside] : {std::pair{"read", growAside}, std::pair{"served again", growAside},
                                       std::pair{"served again, tables grown aside", qsizetype(64)}}) {
        SCOPED_TRACE(round);
        // The last round lowers the limit to 64 rows, which these 4000 people exceed, so the
        // tables are grown on a worker. The result must be the same as in the other two rounds.
        PersonProvider::growAsideRows = aside;
        inOrder = true;
        largest = 0;
        load();

        EXPECT_TRUE(inOrder);
        EXPECT_LE(largest, PersonProvider::kSliceRows) << "no change takes more than a slice";
        ASSERT_EQ(store.loadedPersons().size(), cached);
        EXPECT_FALSE(store.isLoading()) << "the load ends after its last slice";
        EXPECT_TRUE(store.isOffline());
        for (int i = 0; i < cached; ++i)
            ASSERT_EQ(store.loadedPersons()[i].id(), QStringLiteral("c%1").arg(i + 1));
        // The tables grown ahead of the slices hold what one take of them all holds.
        const PersonNames &names = store.namesById();
        EXPECT_EQ(names.size(), cached);
        for (const Person &p : store.loadedPersons())
            ASSERT_EQ(names.value(p.id()), p.name()) << p.id().toStdString();
        EXPECT_EQ(store.persons().size(), cached);
        // The first round keeps its people. The later ones must show records that share data with
        // those, which fresh reads of the cache would not.
        if (first.isEmpty())
            first = store.loadedPersons();
        else
            EXPECT_TRUE(Person::sharesData(store.loadedPersons().last(), first.last())) << "not read again";
    }
    PersonProvider::growAsideRows = growAside;
}

TEST_F(PersonProviderTest, ASignOutWhileTheCacheIsReadShowsNoneOfThatUsersPeopleToTheNext)
{
    cachePeopleOf(db, kUser, 1000, QStringLiteral("a"));
    cachePeopleOf(db, QStringLiteral("u2"), 150, QStringLiteral("b"));
    ctx.server.on("GET", "/persons/", RestReply::json(500, R"({"detail":"boom"})"));
    std::optional<QCoro::Task<void>> next;
    QStringList seenAfter;  // the ids shown once u1 signed out
    QObject::connect(&store, &PersonProvider::changed, [&] {
        // next is set once u1 has signed out; from then on every id shown is written down, also in
        // between, where a wrong one could appear and be gone by the end.
        if (next) {
            for (const Person &p : store.loadedPersons())
                seenAfter.append(p.id());
        } else if (!store.loadedPersons().isEmpty()) {
            // Runs at the first batch, while most of the 1000 rows are still to come. Signals sent
            // from inside these calls find next unset but the list empty, so this branch is not
            // entered a second time.
            store.clear();
            test::session().setUserId(QStringLiteral("u2"));
            next.emplace(store.loadPersons(true));
        }
    });

    load();
    ASSERT_TRUE(next.has_value());
    test::await(std::move(*next));
    // Leaves time for a batch of u1's read that is still on its way to turn up and be caught.
    test::spin(20);

    EXPECT_FALSE(
        std::any_of(seenAfter.cbegin(), seenAfter.cend(), [](const QString &id) { return id.startsWith('a'); }));
    // All of u2's people, no more: the read that was overtaken must neither add to the new load
    // nor end it early.
    EXPECT_EQ(store.loadedPersons().size(), 150);
    EXPECT_FALSE(store.isLoading());
}

TEST_F(PersonProviderTest, TheCachedPeopleAreReadOnceUntilTheCacheChanges)
{
    cachePeopleOf(db, kUser, 300, QStringLiteral("c"));
    ctx.server.on("GET", "/persons/", RestReply::json(500, R"({"detail":"boom"})"));
    load();
    // A copy of the list, kept so that the records of later loads can be compared with the very
    // ones read first.
    const QList<Person> first = store.loadedPersons();
    ASSERT_EQ(first.size(), 300);

    // Opened again: the people read before, the very records.
    load();
    ASSERT_EQ(store.loadedPersons().size(), 300);
    EXPECT_TRUE(Person::sharesData(store.loadedPersons().first(), first.first()));
    EXPECT_TRUE(store.isOffline());

    // After a write the cache is read again, and shows it.
    db.updateRecordLocally(QStringLiteral("persons"), QStringLiteral("c2"), {{"name", "改名"}});
    load();
    ASSERT_EQ(store.loadedPersons().size(), 300);
    // c1 was not written to and is still a new object, which shows that all the people were read
    // again and not just the one changed.
    EXPECT_FALSE(Person::sharesData(store.loadedPersons().first(), first.first()));
    const auto c2 = std::find_if(store.loadedPersons().cbegin(), store.loadedPersons().cend(),
                                 [](const Person &p) { return p.id() == QStringLiteral("c2"); });
    ASSERT_NE(c2, store.loadedPersons().cend());
    EXPECT_EQ(c2->name(), QStringLiteral("改名"));
}

TEST_F(PersonProviderTest, ANameTakenInWhileTheNamesAreReadOutlivesTheRead)
{
    db.cachePersons({person("A"), person("B")});
    store.namesById();  // the read begins
    store.setAll(test::people({person("A", QStringLiteral("改名"))}));
    // B is in the cache alone, so its name can come from nowhere but the read; once it is there
    // the read has been taken in.
    ASSERT_TRUE(test::spinUntil([this] { return store.namesById().contains("B"); }));
    // The cache still calls A 人A. The name taken in during the read is the newer one and must not
    // be overwritten when the read comes in.
    EXPECT_EQ(store.namesById(), (PersonNames{{"A", QStringLiteral("改名")}, {"B", QStringLiteral("人B")}}));
}

TEST_F(PersonProviderTest, NamesReadForOneUserNeverShowToTheNext)
{
    QJsonObject theirs = person("Y");
    theirs.insert("user_id", "u2");
    db.cachePersons({person("A"), theirs});
    store.namesById();  // u1's read begins
    store.clear();
    test::session().setUserId(QStringLiteral("u2"));
    EXPECT_EQ(namesRead(), (PersonNames{{"Y", QStringLiteral("人Y")}}));
    // Leaves time for u1's read, begun before the sign-out, to come in late; after it the names
    // must still be those of u2.
    test::spin(20);
    EXPECT_EQ(store.namesById(), (PersonNames{{"Y", QStringLiteral("人Y")}}));
}

// Names asked for while the store reads every cached person: that read gives
// them, unless the cache took a write meanwhile or a pull left the names stale.
TEST_F(PersonProviderTest, NamesAskedForWhileEveryCachedPersonIsReadComeFromThatRead)
{
    // What was done with the names before the load: nothing, asked for with their read perhaps
    // still running, or read in full and then made stale by a pull.
    enum class Before { nothing, namesAsked, namesPulled };
    struct Case {
        const char *what;
        bool reset;
        Before before;
        bool writeMeanwhile;
        int readsAtTheAsk;  // the cache's reads under way just after the names were asked for (-1: any)
        const char *nameOfC1;
    };
    const Case cases[] = {
        {"the read gives the names", true, Before::nothing, false, 1, "人c1"},
        {"a first load without a reset, as at the start", false, Before::nothing, false, 1, "人c1"},
        {"a write meanwhile: the names are read again", true, Before::nothing, true, 1, "改名"},
        // c1 as the case before renamed it.
        {"asked before: the read of every person overtakes that of the names", true, Before::namesAsked, false, -1,
         "改名"},
        {"after a pull the names may be stale: they are read again", true, Before::namesPulled, false, 2, "改名"},
    };
    cachePeopleOf(db, kUser, 1000, QStringLiteral("c"));
    ctx.server.on("GET", "/persons/", RestReply::json(500, R"({"detail":"boom"})"));
    // In this order, over the same cache: each with a store of its own.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A store of its own has no names yet, so each case starts from the state its row
        // describes, while the cache and its writes carry over.
        PersonProvider people{ctx.services().persons()};
        // Here -1 means not asked yet, and the handler below uses it to ask once. In the table the
        // same value means that any number will do.
        int readsAtTheAsk = -1;
        int told = 0;
        QObject::connect(&people, &PersonProvider::namesChanged, [&told] { ++told; });
        if (c.before != Before::nothing)
            people.namesById();
        if (c.before == Before::namesPulled) {
            ASSERT_TRUE(test::spinUntil([&] { return people.namesById().size() == 1000; }));
            const int toldBefore = told;
            // Sends the cache's signal without writing any rows, so the names are marked stale
            // although the cache is unchanged.
            Q_EMIT db.changes().tablePulled(QStringLiteral("persons"));
            ASSERT_TRUE(test::spinUntil([&] { return told > toldBefore; }));
        }
        // Connected after the preparation, so the names are asked for during the load under test.
        // That happens at the first people shown, with most of the 1000 rows still being read.
        QObject::connect(&people, &PersonProvider::changed, [&] {
            if (readsAtTheAsk >= 0 || people.loadedPersons().isEmpty())
                return;
            people.namesById();
            // 1 means that the read of the people is the only one, so the names wait for it; 2
            // means that the names began a read of their own beside it.
            readsAtTheAsk = CacheReader::readsUnderWay();
            if (c.writeMeanwhile)
                db.updateRecordLocally(QStringLiteral("persons"), QStringLiteral("c1"), {{"name", "改名"}});
        });

        test::await(people.loadPersons(c.reset));
        const QString nameOfC1 = QString::fromUtf8(c.nameOfC1);
        // The names may come in after the load has ended, above all where they are read a second
        // time, so the expected one is waited for.
        EXPECT_TRUE(test::spinUntil([&] { return people.namesById().value("c1") == nameOfC1; }));
        // The count of reads covers all stores, so a read still running would be counted in the
        // next case.
        ASSERT_TRUE(test::spinUntil([] { return CacheReader::readsUnderWay() == 0; }));

        if (c.readsAtTheAsk >= 0) {
            EXPECT_EQ(readsAtTheAsk, c.readsAtTheAsk);
        }
        EXPECT_GT(told, 0);
        EXPECT_EQ(people.namesById().size(), 1000);
        EXPECT_EQ(people.namesById().value("c1000"), QStringLiteral("人c1000"));
        // namesById() was called twice just above. With the names complete and not stale, neither
        // call may start a read.
        EXPECT_EQ(CacheReader::readsUnderWay(), 0) << "the table is filled: asking reads nothing";
    }
}
