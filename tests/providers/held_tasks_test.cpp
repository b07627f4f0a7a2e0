/*
 * Puts one list of tasks through a chain of changes and compares what is derived from it, the row
 * of an id and the open tasks, with a second list filled afresh from the same tasks. A step starts
 * from what the step before left, so the order of the table is part of the test. One counter has
 * to move when the list changes and stay put otherwise; a second one covers tasks put first and
 * clears.
 */
#include "providers/held_tasks.h"

#include <gtest/gtest.h>

#include <QJsonObject>

#include <functional>

namespace {

Task task(const QString &id, const QString &status = QStringLiteral("pending"))
{
    return Task(QJsonObject{{"id", id}, {"status", status}});
}

QStringList idsOf(const QList<Task> &tasks)
{
    QStringList ids;
    for (const Task &t : tasks)
        ids << t.id();
    return ids;
}

// What a list read afresh gives: every change keeps the held one the same.
void expectAsRead(HeldTasks &held)
{
    // The reference takes the same tasks in a single replaceAll. The ids asked for below include
    // absent ones and, once a is appended again, one held twice, so both lists must also agree on
    // which row a repeated id means.
    HeldTasks fresh;
    fresh.replaceAll(held.list());
    for (const char *id : {"a", "b", "c", "d", "e", "x"})
        EXPECT_EQ(held.indexOf(QString::fromLatin1(id)), fresh.indexOf(QString::fromLatin1(id))) << id;
    EXPECT_EQ(idsOf(held.openTasks()), idsOf(fresh.openTasks()));
}

}  // namespace

TEST(HeldTasks, EveryChangeKeepsWhatIsReadFromTheListInStep)
{
    struct Step {
        const char *name;
        std::function<void(HeldTasks &)> change;
        QStringList ids;
        bool counted;  // a change of the list
    };
    const QList<Step> steps =
        {
            {"a list",
             [](HeldTasks &h) {
        h.replaceAll({task("a"), task("b", "completed"), task("c")});
             },
             {"a", "b", "c"},
             true},
            {"one put first", [](HeldTasks &h) { h.prepend(task("d")); }, {"d", "a", "b", "c"}, true},
            {"one ticked", [](HeldTasks &h) { h.replaceAt(1, task("a", "completed")); }, {"d", "a", "b", "c"}, true},
            {"one reopened", [](HeldTasks &h) { h.replaceAt(2, task("b")); }, {"d", "a", "b", "c"}, true},
            {"one given another id", [](HeldTasks &h) { h.replaceAt(3, task("x")); }, {"d", "a", "b", "x"}, true},
            {"tasks at the end",
             [](HeldTasks &h) {
        h.append({task("e"), task("a")});
             },
             {"d", "a", "b", "x", "e", "a"},
             true},
                      {"every task of an id removed",
                       [](HeldTasks &h) {
        EXPECT_TRUE(h.removeAll("a"));
                       },
                       {"d", "b", "x", "e"},
                       true},
        {"none of an id", [](HeldTasks &h) { EXPECT_FALSE(h.removeAll("c")); }, {"d", "b", "x", "e"}, false},
        {"the same list, one record other",
         [](HeldTasks &h) {
        QList<Task> same = h.list();
        same[2] = task("x", "completed");
        h.replaceAt(same, {2});
         },
         {"d", "b", "x", "e"},
         true},
        {"the same records again", [](HeldTasks &h) { h.replaceAt(h.list(), {}); }, {"d", "b", "x", "e"}, false},
        {"cleared", [](HeldTasks &h) { h.clear(); }, {}, true},
        };
    HeldTasks held;
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        // The schedule has been read, so the open tasks follow the change.
        held.openTasks();
        // Compared for a difference only, so a step may move the counter by more than one.
        const quint64 before = held.changes();
        step.change(held);
        EXPECT_EQ(idsOf(held.list()), step.ids);
        EXPECT_EQ(held.changes() != before, step.counted);
        expectAsRead(held);
    }
}

TEST(HeldTasks, AdditionsCountTasksPutFirstAndClears)
{
    HeldTasks held;
    held.replaceAll({task("a")});
    held.append({task("b")});
    // Neither filling the list nor appending at its end counts; the two prepends then give 2 and
    // the clear 3.
    EXPECT_EQ(held.additions(), 0);
    held.prepend(task("c"));
    held.prepend(task("d"));
    EXPECT_EQ(held.additions(), 2);
    held.clear();
    EXPECT_EQ(held.additions(), 3);
}
