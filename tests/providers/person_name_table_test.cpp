#include "providers/person_name_table.h"

#include "support/async_test.h"

#include <gtest/gtest.h>

#include <QFutureWatcher>
#include <QJsonObject>

namespace {

Person named(int i, const QString &name)
{
    return Person(QJsonObject{{"id", QStringLiteral("p%1").arg(i)}, {"name", name}});
}

QList<Person> people(int count)
{
    QList<Person> list;
    for (int i = 0; i < count; ++i)
        list.append(named(i, QStringLiteral("人%1").arg(i)));
    return list;
}

}  // namespace

// The table grown on a worker comes in only when nothing changed it meanwhile:
// a name taken in while it grew stands.
TEST(PersonNameTable, ATableGrownAsideKeepsWhatWasTakenInWhileItGrew)
{
    for (const bool renamedMeanwhile : {false, true}) {
        SCOPED_TRACE(renamedMeanwhile ? "renamed meanwhile" : "unchanged meanwhile");
        QObject context;
        PersonNameTable table;
        table.take(people(100));
        const qsizetype capacity = table.names().capacity();
        ASSERT_TRUE(table.wouldGrow(capacity));

        QFutureWatcher<void> growing;
        growing.setFuture(table.growAside(capacity, &context));
        // Before the grown table can come in: this thread has not run its events.
        if (renamedMeanwhile) {
            EXPECT_TRUE(table.take(named(5, QStringLiteral("改名"))));
        }
        ASSERT_TRUE(test::spinUntil([&] { return growing.isFinished(); }));

        EXPECT_EQ(table.names().size(), 100);
        EXPECT_EQ(table.names().value("p5"), renamedMeanwhile ? QStringLiteral("改名") : QStringLiteral("人5"));
        EXPECT_EQ(table.names().value("p99"), QStringLiteral("人99"));
        if (!renamedMeanwhile) {
            EXPECT_FALSE(table.wouldGrow(capacity)) << "the grown table came in";
        }
    }
}
