#include "config/server_config.h"
#include "services/app_services.h"
#include "services/person_service.h"
#include "services/task_service.h"
#include "services/transaction_service.h"
#include "utils/json/json_value.h"

#include "support/async_test.h"
#include "support/qt_printers.h"
#include "support/test_context.h"
#include "support/test_session.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>

namespace {

// What a list read shows: the records' ids, a field of each as text (a list
// and its stored JSON text read alike), and whether the cache answered.
struct Shown {
    QStringList ids;
    QStringList fields;
    bool fromCache = false;
};

// A long text by its length and digest, so that a failure stays readable.
QString briefly(const QString &text)
{
    if (text.size() <= 200)
        return text;
    const QByteArray digest = QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex().left(12);
    return QStringLiteral("<%1 characters, %2>").arg(text.size()).arg(QString::fromLatin1(digest));
}

template <typename Record>
Shown shownOf(const QList<Record> &records, const QString &field, bool fromCache)
{
    Shown shown;
    shown.fromCache = fromCache;
    for (const Record &record : records) {
        shown.ids.append(record.id());
        shown.fields.append(briefly(jStr(record.value(field))));
    }
    return shown;
}

Shown readPersons(AppServices &services, const QString &field)
{
    const PersonPage page = test::await(services.persons().fetchPersons());
    return shownOf(page.people, field, page.fromCache);
}

Shown readTasks(AppServices &services, const QString &field)
{
    const TaskList list = test::await(services.tasks().fetchTasks());
    return shownOf(list.tasks, field, list.source == TaskListSource::Cache);
}

Shown readTransactions(AppServices &services, const QString &field)
{
    const TransactionList list = test::await(services.transactions().fetchTransactions());
    return shownOf(list.transactions, field, list.fromCache);
}

QByteArray nested(int levels, const QByteArray &open, const QByteArray &innermost, const QByteArray &close)
{
    return open.repeated(levels) + innermost + close.repeated(levels);
}

// -2^63 as Qt's parser reads each of these: the integer itself.
const QByteArray kLowest = "[-9223372036854775808,-9223372036854775808.0,-9.223372036854775808e18]";

}  // namespace

// A list read shows what the cache gives back once the server is out of
// reach: records without "is_active" (or with null) are active in both, and
// numbers and nested lists come back as they were shown.
TEST(ListReply, OfflineShowsWhatTheReplyShowed)
{
    const QByteArray deep = nested(990, R"({"b":0,"a":)", R"(["甲",{"y":1,"x":2}])", "}");
    const struct {
        const char *name;
        const char *path;
        QByteArray body;
        const char *field;
        Shown (*read)(AppServices &, const QString &);
        QStringList ids;
    } cases[] = {
        {"people",
         "/persons/",
         R"({"items":[{"id":"p1","user_id":"u1","name":"甲","tags":["同事"]},
             {"id":"p2","user_id":"u1","name":"乙","is_active":null,"tags":)"
             + kLowest + R"(},{"id":"p3","user_id":"u1","name":"丙","is_active":true,"tags":)" + deep + "}]}",
         "tags",
         &readPersons,
         {"p1", "p2", "p3"}},
        {"tasks",
         "/tasks/",
         R"([{"id":"t1","user_id":"u1","title":"写周报","person_ids":["p1"]},
             {"id":"t2","user_id":"u1","title":"买菜","is_active":null,"person_ids":)"
             + kLowest + "}]",
         "person_ids",
         &readTasks,
         {"t1", "t2"}},
        {"transactions",
         "/transactions/",
         R"([{"id":"x1","user_id":"u1","date":"2024-01-02","amount":20,"direction":"expense","type":"daily",
              "tags":)"
             + kLowest + R"(},
             {"id":"x2","user_id":"u1","date":"2024-01-01","amount":5,"direction":"expense","type":"daily",
              "is_active":null,"tags":["午饭"]}])",
         "tags",
         &readTransactions,
         {"x1", "x2"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TestContext context;  // a cache of its own for each list
        test::session().setToken(QStringLiteral("tok"));
        test::session().setUserId(QStringLiteral("u1"));
        const QString field = QString::fromLatin1(c.field);
        context.server.on("GET", c.path, RestReply::json(200, c.body));
        const Shown online = c.read(context.services(), field);
        ASSERT_TRUE(ServerConfig::setBaseUrl(QStringLiteral("http://127.0.0.1:1")));
        const Shown offline = c.read(context.services(), field);

        EXPECT_FALSE(online.fromCache);
        EXPECT_EQ(online.ids, c.ids);
        EXPECT_TRUE(offline.fromCache);
        EXPECT_EQ(offline.ids, online.ids);
        EXPECT_EQ(offline.fields, online.fields);
    }
}
