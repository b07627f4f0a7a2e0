/*
 * Runs the client's person provider and person service against a development server started inside
 * the test, so that paging, search, edits and relation queries are checked over real requests.
 * Records are seeded straight into the server's store, which leaves the client unaware of them
 * until it loads. Results are then compared on three sides: the provider's lists, the local
 * database and the server's own records. Setup has to start the server, set the base URL and fill
 * the shared session in that order, before a test makes its first client call.
 */
#include "config/server_config.h"
#include "providers/person_provider.h"
#include "services/app_services.h"
#include "services/local_database.h"
#include "services/person_service.h"

#include "support/async_test.h"
#include "support/qt_printers.h"
#include "support/test_session.h"

#include "dev_server.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QSet>
#include <QTemporaryDir>

#include <memory>

namespace {

class DevServerPeopleTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Zero means the server did not start. A fatal assertion in SetUp also keeps the test body
        // from running, so no test goes on without a server.
        ASSERT_NE(server.start(), 0);
        ASSERT_TRUE(ServerConfig::setBaseUrl(server.baseUrl()));
        userId = server.addUser(QStringLiteral("alice"), QStringLiteral("secret123"));
        token = server.tokenFor(userId);
        test::session().setToken(token);
        test::session().setUserId(userId);
    }
    void TearDown() override { test::session().clear(); }

    PersonService &service() { return services.persons(); }

    // Writes to the server's store without going through the client. An empty owner stands for the
    // signed-in user; passing another user's id makes a record that the client must not see.
    QString addPerson(const QString &name, const QString &owner = {})
    {
        return server.addRecord(owner.isEmpty() ? userId : owner, "persons", QJsonObject{{"name", name}})["id"]
            .toString();
    }
    // The direction matters to callers: a becomes "person_id" and b "related_person_id". The type
    // doubles as the label, so one word describes the relation in both fields.
    void relate(const QString &a, const QString &b, const QString &type)
    {
        server.addRecord(
            userId, "person_relation",
            QJsonObject{{"person_id", a}, {"related_person_id", b}, {"relation_type", type}, {"relation_label", type}});
    }
    // Reads the server's copy, to tell what was really stored from what the client believes. An
    // unknown id gives an empty object, whose fields then read as undefined.
    QJsonObject serverRecord(const QString &id)
    {
        for (const QJsonValue &r : server.records(userId, "persons")) {
            if (r.toObject()["id"].toString() == id)
                return r.toObject();
        }
        return {};
    }

    DevServer server;
    // Declared before services, because members are initialized in declaration order and the
    // database path is taken from this directory; store in turn needs services.
    QTemporaryDir dir;
    QString userId;
    QString token;
    AppServices services{dir.filePath(QStringLiteral("quillmoss.db"))};
    PersonProvider store{services.persons()};
};

}  // namespace

TEST_F(DevServerPeopleTest, StorePagesSearchesAndWritesAgainstTheServer)
{
    // Padding to three digits gives 000 to 119, so that the later search for "07" has exactly ten
    // matches, 070 to 079.
    for (int i = 0; i < 120; ++i)
        addPerson(QStringLiteral("联系人%1").arg(i, 3, 10, QLatin1Char('0')));
    // This name shares the prefix of the others but belongs to a second user, so any leak between
    // accounts would change the counts below.
    addPerson(QStringLiteral("联系人别人的"), server.addUser(QStringLiteral("bob"), QStringLiteral("secret123")));

    test::await(store.loadPersons(true));
    EXPECT_EQ(store.loadedPersons().size(), 50);
    EXPECT_TRUE(store.hasMore());
    // With 50 to a page, 120 records come as 50, 50 and 20, which is why the page number ends at
    // 3.
    while (store.hasMore())
        test::await(store.loadMore());
    EXPECT_EQ(store.page(), 3);
    // Counting distinct ids catches a record loaded twice as well as one skipped between pages.
    QSet<QString> ids;
    for (const Person &p : store.loadedPersons())
        ids.insert(p.id());
    EXPECT_EQ(ids.size(), 120);
    EXPECT_EQ(services.database().getCachedPersons(userId).size(), 120);

    // The spaces around the term must not count, or none of the names would match.
    test::await(store.searchPersons(QStringLiteral(" 联系人07 ")));
    EXPECT_EQ(store.persons().size(), 10);  // 070 .. 079, none of bob's
    test::await(store.searchPersons(QString()));

    NewPerson fields;
    fields.name = QStringLiteral("新朋友");
    fields.notes = QStringLiteral("旧备注");
    fields.tags = QStringLiteral("a, b");
    const auto added = test::await(store.addPerson(fields));
    ASSERT_TRUE(added && !added->isEmpty());
    const QString id = added->id();
    // The editor's comma-separated text reaches the server as a list, with the space after the
    // comma removed.
    EXPECT_EQ(serverRecord(id)["tags"], QJsonValue(QJsonArray{"a", "b"}));

    PersonChanges changes;
    // A cleared field is an edit of its own, unlike a field left unset in the changes. Notes end
    // up null on the server, while tags become an empty list.
    changes.notes = FieldEdit<QString>::cleared();
    changes.tags = FieldEdit<QString>::cleared();
    ASSERT_TRUE(test::await(store.updatePerson(id, QStringLiteral("朋友"), changes)));
    EXPECT_EQ(serverRecord(id)["notes"], QJsonValue(QJsonValue::Null));
    EXPECT_EQ(serverRecord(id)["tags"], QJsonValue(QJsonArray()));
    EXPECT_EQ(serverRecord(id)["my_relation_type"], QJsonValue("朋友"));
    EXPECT_EQ(store.loadedPersons().first().value("my_relation_type"), QJsonValue("朋友"));

    // The id is taken before the deletion, since the loaded list may change with it.
    const QString gone = store.loadedPersons().last().id();
    ASSERT_TRUE(test::await(store.deletePerson(gone)));
    EXPECT_FALSE(serverRecord(gone)["is_active"].toBool());
    // Accepted by the server: gone from the cache too, and nothing left to push.
    QSet<QString> cached;
    for (const QJsonObject &row : services.database().getCachedPersons(userId))
        cached.insert(row["id"].toString());
    EXPECT_FALSE(cached.contains(gone));
    EXPECT_TRUE(cached.contains(id));  // the online update cached the server's record
    // 120 seeded, one added and one deleted leaves 120.
    EXPECT_EQ(cached.size(), 120);
    EXPECT_FALSE(services.database().getLocallyUpdatedIds("persons").contains(gone));
}

TEST_F(DevServerPeopleTest, NetworkPathAndRelations)
{
    // The relations form the chain A - B - C - D, and E stays unconnected to serve as the
    // unreachable person.
    const QString a = addPerson("A"), b = addPerson("B"), c = addPerson("C"), d = addPerson("D"), e = addPerson("E");
    relate(a, b, "friend");
    relate(c, b, "colleague");  // stored the other way round: relations count both ways
    relate(c, d, "client");

    // Depth 1 stops at direct neighbours: A at distance 0 and B at 1. The edge from C to B is left
    // out because C lies outside the network.
    const auto near = test::await(service().getPersonNetwork(a, 1));
    ASSERT_TRUE(near);
    QStringList names;
    for (const QJsonValue &n : near->toObject()["nodes"].toArray())
        names.append(n.toObject()["name"].toString() + QString::number(n.toObject()["distance"].toInt()));
    EXPECT_EQ(names, (QStringList{"A0", "B1"}));
    EXPECT_EQ(near->toObject()["edges"].toArray().size(), 1);
    const QJsonObject edge = near->toObject()["edges"].toArray().first().toObject();
    EXPECT_EQ(edge["from"], QJsonValue(a));
    EXPECT_EQ(edge["to"], QJsonValue(b));
    EXPECT_EQ(edge["type"], QJsonValue("friend"));

    // Depth 4 is more than the chain needs, so it returns the four connected people and their
    // three edges, still without E.
    const auto wide = test::await(service().getPersonNetwork(a, 4));
    EXPECT_EQ(wide->toObject()["nodes"].toArray().size(), 4);
    EXPECT_EQ(wide->toObject()["edges"].toArray().size(), 3);

    const auto chain = test::await(service().getPersonPath(a, d));
    ASSERT_TRUE(chain);
    const QJsonObject path = chain->toObject()["path"].toObject();
    QStringList chainNames;
    for (const QJsonValue &n : path["nodes"].toArray())
        chainNames.append(n.toObject()["name"].toString());
    EXPECT_EQ(chainNames, (QStringList{"A", "B", "C", "D"}));
    QStringList types;
    for (const QJsonValue &l : path["edges"].toArray())
        types.append(l.toObject()["type"].toString());
    EXPECT_EQ(types, (QStringList{"friend", "colleague", "client"}));

    // Two people without a connection are a valid answer whose path is null; an unknown id, as in
    // the next two checks, gives no answer at all.
    EXPECT_EQ(test::await(service().getPersonPath(a, e)), QJsonValue(QJsonObject{{"path", QJsonValue::Null}}));
    EXPECT_FALSE(test::await(service().getPersonPath(a, QStringLiteral("nobody"))));
    EXPECT_FALSE(test::await(service().getPersonNetwork(QStringLiteral("nobody"), 2)));

    EXPECT_EQ(test::await(service().getPersonRelations(b)).size(), 2);
    // Joining E to D extends the chain to A, B, C, D, E, hence five nodes. Deleting the relation
    // must bring back the null path, which shows that paths follow the current relations.
    const auto made = test::await(service().createRelation(d, e, QStringLiteral("邻居"), QStringLiteral("other")));
    ASSERT_TRUE(made);
    EXPECT_EQ(test::await(service().getPersonPath(a, e))->toObject()["path"].toObject()["nodes"].toArray().size(), 5);
    EXPECT_TRUE(test::await(service().deleteRelation(made->toObject()["id"].toString())));
    EXPECT_EQ(test::await(service().getPersonPath(a, e)), QJsonValue(QJsonObject{{"path", QJsonValue::Null}}));
}
