/*
 * Follows one person through the service calls an editor makes: create, read back, clear, and look
 * up tasks, transactions and relations that refer to it. The id returned by the create ties the
 * steps together, so each step depends on the ones before it. Linked records are seeded directly
 * on the server, next to records of a second person that the lookups must leave out.
 */
#include "config/server_config.h"
#include "services/app_services.h"
#include "services/local_database.h"
#include "services/person_service.h"
#include "services/task_service.h"
#include "services/transaction_service.h"

#include "support/async_test.h"
#include "support/qt_printers.h"
#include "support/test_session.h"

#include "dev_server.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QTemporaryDir>

#include <memory>

namespace {

// What the person editor does against the development server: create with
// every field, read back, clear fields, and read the linked records.
class DevServerPersonEditorTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(server.start(), 0);
        // The services send their requests to this base URL, so it has to be set after the server
        // has started and before the first service call.
        ASSERT_TRUE(ServerConfig::setBaseUrl(server.baseUrl()));
        userId = server.addUser(QStringLiteral("alice"), QStringLiteral("secret123"));
        token = server.tokenFor(userId);
        test::session().setToken(token);
        test::session().setUserId(userId);
    }
    // The session is shared by the tests of this program, so the token of a server that is about
    // to go away must not stay in it.
    void TearDown() override { test::session().clear(); }

    DevServer server;
    QTemporaryDir dir;
    QString userId;
    QString token;
    // Takes its database path from dir, which therefore has to be declared earlier.
    AppServices services{dir.filePath(QStringLiteral("quillmoss.db"))};
};

}  // namespace

TEST_F(DevServerPersonEditorTest, CreateReadClearAndLinkedRecords)
{
    PersonService &people = services.persons();
    NewPerson fields;
    // The spaces are deliberate: the name is expected back exactly as typed, untrimmed.
    fields.name = QStringLiteral(" 甲 ");
    fields.phone = QStringLiteral("138");
    fields.email = QString();
    fields.company = QStringLiteral("Moss");
    fields.contacts =
        QJsonArray{QJsonObject{{"type", "phone"}, {"value", "138"}}, QJsonObject{{"type", "qq"}, {"value", "7"}}};
    fields.tags = QStringLiteral("同学,x");
    fields.notes = QStringLiteral("备注");
    fields.myRelationType = QStringLiteral("朋友");
    // Comes back as 150 below, so the score is not cut to a range of 0 to 100.
    fields.valueScore = 150;
    const PersonWrite created = test::await(people.createPerson(fields));
    // A write kept only locally would make the later comparisons with the server's values
    // meaningless, so the test stops here.
    ASSERT_FALSE(created.local);
    const QString id = created.person().id();
    ASSERT_FALSE(id.isEmpty());

    const std::optional<Person> read = test::await(people.getPerson(id));
    ASSERT_TRUE(read);
    EXPECT_EQ((*read).value("name"), QJsonValue(" 甲 "));
    // The comma-separated text was split into a list on the way to the server.
    EXPECT_EQ((*read).value("tags"), QJsonValue(QJsonArray{"同学", "x"}));
    EXPECT_EQ((*read).value("contacts").toArray().size(), 2);
    EXPECT_EQ((*read).value("value_score"), QJsonValue(150));

    PersonChanges changes;
    changes.name = QStringLiteral("甲");
    // An empty string set here counts as a change, not as "leave alone". Text fields come back as
    // "", while tags and contacts come back as empty lists.
    changes.company = QString();
    changes.phone = QString();
    changes.contacts = QJsonArray();
    changes.tags = QString();
    changes.notes = QString();
    // Zero is a real value and has to be sent, not taken for an unset score.
    changes.valueScore = 0;
    // The relation type is an argument of its own, apart from the changes, and the record read
    // earlier goes along as the state before the edit.
    ASSERT_TRUE(test::await(people.updatePerson(id, QStringLiteral("同事"), changes, read->toJson())).isPerson());
    const std::optional<Person> cleared = test::await(people.getPerson(id));
    ASSERT_TRUE(cleared);
    EXPECT_EQ((*cleared).value("company"), QJsonValue(""));
    EXPECT_EQ((*cleared).value("phone"), QJsonValue(""));
    EXPECT_EQ((*cleared).value("contacts"), QJsonValue(QJsonArray()));
    EXPECT_EQ((*cleared).value("tags"), QJsonValue(QJsonArray()));
    EXPECT_EQ((*cleared).value("my_relation_type"), QJsonValue("同事"));
    EXPECT_EQ((*cleared).value("value_score"), QJsonValue(0));

    // Linked tasks (by "person_id" or in "person_ids") and transactions.
    const QString other = server.addRecord(userId, "persons", QJsonObject{{"name", "乙"}})["id"].toString();
    server.addRecord(userId, "tasks", QJsonObject{{"title", "寄书"}, {"person_id", id}});
    server.addRecord(userId, "tasks", QJsonObject{{"title", "约饭"}, {"person_ids", QJsonArray{other, id}}});
    server.addRecord(userId, "tasks", QJsonObject{{"title", "别人的"}, {"person_id", other}});
    server.addRecord(userId, "transactions", QJsonObject{{"description", "礼物"}, {"person_id", id}, {"amount", 12.5}});
    server.addRecord(userId, "transactions", QJsonObject{{"description", "别人的"}, {"person_id", other}});
    // No status filter, just the person. Of the three tasks two match: one names the person in
    // "person_id", the other lists them second in "person_ids".
    const QList<Task> tasks = test::await(services.tasks().fetchTasks(std::nullopt, id)).tasks;
    EXPECT_EQ(tasks.size(), 2);
    TransactionQuery query;
    query.personId = id;
    const QList<Transaction> money = test::await(services.transactions().fetchTransactions(query)).transactions;
    // Fatal on purpose: first() on an empty list is not allowed.
    ASSERT_EQ(money.size(), 1);
    EXPECT_EQ(money.first().description(), QStringLiteral("礼物"));

    // A relation made after the create is listed for both people.
    ASSERT_TRUE(test::await(people.createRelation(id, other, QStringLiteral("表哥"), QStringLiteral("朋友"))));
    EXPECT_EQ(test::await(people.getPersonRelations(id)).size(), 1);
    // The relation was stored from the first person to the second, yet the second person's list
    // must show it too.
    EXPECT_EQ(test::await(people.getPersonRelations(other)).size(), 1);
}
