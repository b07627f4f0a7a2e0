/*
 * Checks the helpers behind the task overview: status counts with a completion rate, the joined
 * names of a task's people, and the filtered, ranked task list. Tasks and people are built
 * straight from JSON objects, so a case holds just the fields it is about. The name and list tests
 * run tables of cases against the same people, and the list is ranked as of one fixed moment, so
 * the outcome does not depend on the day the tests run.
 */
#include "models/task_overview.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

namespace {

const QDateTime kNow(QDate(2026, 3, 10), QTime(10, 0));

Task task(QJsonObject fields)
{
    return Task(fields);
}

QList<Task> withStatuses(const QStringList &statuses)
{
    QList<Task> tasks;
    for (const QString &status : statuses)
        tasks << task({{"status", status}});
    return tasks;
}

// The ids mix texts with a number, and the last two people have an empty name and no name at all,
// so a person can be found and still have nothing to show.
const QList<Person> kPeople{
    Person(QJsonObject{{"id", "p1"}, {"name", "张三"}}),
    Person(QJsonObject{{"id", 2}, {"name", "Li Si"}}),
    Person(QJsonObject{{"id", "p3"}, {"name", ""}}),
    Person(QJsonObject{{"id", "p4"}}),
};

QStringList titles(const QList<Task> &tasks)
{
    QStringList out;
    for (const Task &t : tasks)
        out << t.title();
    return out;
}

}  // namespace

TEST(TaskOverviewStats, CountsWithoutCancelledAndRoundsTheRateHalfUp)
{
    // Cancelled tasks stay out of the total: 1 completed of 4 counted gives 0.25, while counting
    // all 7 would give about 0.14.
    const TaskOverview quarter = taskOverviewStats(
        withStatuses({"pending", "pending", "in_progress", "completed", "cancelled", "cancelled", "cancelled"}));
    EXPECT_EQ(quarter.pending, 2);
    EXPECT_EQ(quarter.inProgress, 1);
    EXPECT_EQ(quarter.completed, 1);
    EXPECT_DOUBLE_EQ(quarter.rate, 0.25);
    EXPECT_EQ(quarter.ratePercent(), 25);

    // Unknown statuses count as pending: 1 completed of 8 counted.
    const TaskOverview eighth = taskOverviewStats(
        withStatuses({"completed", "pending", "weird", "", "pending", "in_progress", "in_progress", "pending"}));
    EXPECT_EQ(eighth.pending, 5);
    // 1 of 8 is 12.5 percent, which has to round up to 13.
    EXPECT_EQ(eighth.ratePercent(), 13);

    // With nothing but cancelled tasks the total is zero, so the rate must come out as 0 and not
    // as the result of dividing by zero.
    const TaskOverview none = taskOverviewStats(withStatuses({"cancelled"}));
    EXPECT_EQ(none.pending + none.inProgress + none.completed, 0);
    EXPECT_EQ(none.rate, 0);
    EXPECT_EQ(none.ratePercent(), 0);
}

TEST(TaskPersonNames, NamesInOrderWithMissingPeopleOnce)
{
    // Ids in "person_ids" come first, then "person_id" unless it is already there, and empty ids
    // are skipped. Ids that match nobody share one placeholder, which goes last even when such an
    // id came first: "gone", "p1", "also-gone" gives 张三 and then a single placeholder. The text
    // "2" finds the person whose id is the number 2.
    const struct {
        QJsonObject fields;
        std::optional<QString> names;
    } cases[] = {
        {{{"person_ids", QJsonArray{"p1", "2", "gone"}}}, QStringLiteral("张三、Li Si、已删除联系人")},
        {{{"person_ids", QJsonArray{"gone", "p1", "also-gone"}}}, QStringLiteral("张三、已删除联系人")},
        {{{"person_ids", QJsonArray{"gone"}}, {"person_id", "also-gone"}}, QStringLiteral("已删除联系人")},
        {{{"person_ids", QJsonArray{"p3", "p4"}}}, std::nullopt},  // known, but nameless
        {{{"person_ids", QJsonArray{"p1", "p1", ""}}, {"person_id", "p1"}}, QStringLiteral("张三")},
        {{{"person_ids", QJsonArray{}}, {"person_id", "2"}}, QStringLiteral("Li Si")},
        {{{"person_ids", QJsonArray{"2"}}, {"person_id", "p1"}}, QStringLiteral("Li Si、张三")},
        {{{"person_id", ""}}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(taskPersonNames(task(c.fields), kPeople), c.names) << testing::PrintToString(c.fields);
}

TEST(VisibleTasks, FiltersByStatusAndSearchThenRanks)
{
    // "Old" ended two days before kNow, so it ranks first in spite of its low priority. The other
    // open tasks follow from high to low, and the completed one comes last.
    const QList<Task> tasks{
        task({{"title", "Weekly report"}, {"status", "pending"}, {"priority", "low"}}),
        task({{"title", "Call"},
              {"description", "Ask about the CONTRACT"},
              {"status", "in_progress"},
              {"priority", "high"}}),
        task({{"title", "Dinner"}, {"status", "completed"}, {"person_ids", QJsonArray{"p1"}}}),
        task({{"title", "Gift"}, {"status", "pending"}, {"person_ids", QJsonArray{"gone"}}, {"priority", "medium"}}),
        task({{"title", "Old"},
              {"status", "pending"},
              {"priority", "low"},
              {"end_date", kNow.date().addDays(-2).toString(Qt::ISODate)}}),
    };
    // No status means tasks of any status. The query is trimmed and compared without regard to
    // case with the title, the description and the shown names, the placeholder for a missing
    // person included. Status and query must both match, so "weekly" among the tasks in progress
    // finds nothing.
    const struct {
        std::optional<QString> status;
        const char *query;
        QStringList titles;
    } cases[] = {
        {std::nullopt, "", {"Old", "Call", "Gift", "Weekly report", "Dinner"}},
        {QStringLiteral("pending"), "", {"Old", "Gift", "Weekly report"}},
        {QStringLiteral("completed"), "", {"Dinner"}},
        {std::nullopt, "  contract ", {"Call"}},
        {std::nullopt, "张三", {"Dinner"}},
        {std::nullopt, "已删除联系人", {"Gift"}},
        {std::nullopt, "WEEKLY", {"Weekly report"}},
        {QStringLiteral("in_progress"), "weekly", {}},
        {std::nullopt, "nothing like it", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(titles(visibleTasks(tasks, c.status, QString::fromUtf8(c.query), kPeople, kNow)), c.titles)
            << c.query;
}
