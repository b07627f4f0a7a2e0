/*
 * Checks how tasks grouped under quadrant keys are read from a reply, looked up and changed. An
 * entry is either a list of records or an object with a "tasks" list; entries of another shape
 * hold no tasks but have to survive unchanged. The data goes in through fromReply or the
 * constructor, is read with tasksOf and isCompleted and edited with setStatus, and toJson gives
 * the whole map back for comparison. The lookup and edit tests share one map that mixes these
 * forms.
 */
#include "models/task_quadrants.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// QJsonDocument holds only an object or an array, so for another value the failure message shows
// the number of its JSON type.
std::string textOf(const QJsonValue &value)
{
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact).toStdString();
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact).toStdString();
    return std::to_string(value.type());
}

// The number 3 and the text "3" both come out as "3" here, and a record without an id as "null",
// so the expected lists can be plain strings.
QStringList idsOf(const QList<Task> &tasks)
{
    QStringList ids;
    for (const Task &task : tasks)
        ids << task.idText();
    return ids;
}

// Every form an entry and a record can take, ids as numbers and texts.
const QJsonObject kMixed{
    {"a_list", QJsonArray{QJsonObject{{"id", 3}, {"status", "completed"}}, 7, QJsonObject{{"id", "x"}}}},
    {"b_object",
     QJsonObject{{"tasks",
                  QJsonArray{QJsonObject{{"id", "3"}, {"status", "pending"}},
                             QJsonObject{{"id", "y"}, {"status", "completed"}}}}}},
    {"c_object_without_tasks", QJsonObject{{"count", 2}}},
    {"d_object_with_other_tasks", QJsonObject{{"tasks", "y"}}},
    {"e_text", "y"},
    {"f_null", QJsonValue()},
};

}  // namespace

// Missing or null quadrants read as an empty map, but a list, a text or a number in their place
// rejects the whole reply, as does a reply that is not an object.
TEST(TaskQuadrants, FromReplyAcceptsAnObjectWhoseQuadrantsAreAMapOrNone)
{
    // The two records differ only in the case of status and priority. The title has capitals in
    // both, which shows that lower-casing leaves other fields alone.
    const QJsonObject lowered{{"status", "completed"}, {"priority", "high"}, {"title", "Mixed Case"}};
    const QJsonObject asSent{{"status", "COMPLETED"}, {"priority", "High"}, {"title", "Mixed Case"}};
    const struct {
        QJsonValue reply;
        std::optional<QJsonObject> quadrants;
    } cases[] = {
        {QJsonObject{}, QJsonObject{}},
        {QJsonObject{{"quadrants", QJsonValue()}}, QJsonObject{}},
        {QJsonObject{{"quadrants", QJsonObject{}}, {"other", 1}}, QJsonObject{}},
        // A list entry's records are lower-cased; an object entry's stay as sent.
        {QJsonObject{{"quadrants",
                      QJsonObject{{"a", QJsonArray{asSent, 7, "x"}},
                                  {"b", QJsonObject{{"tasks", QJsonArray{asSent}}}},
                                  {"c", "text"}}}},
         QJsonObject{
             {"a", QJsonArray{lowered, 7, "x"}}, {"b", QJsonObject{{"tasks", QJsonArray{asSent}}}}, {"c", "text"}}},
        {QJsonObject{{"quadrants", QJsonArray{}}}, std::nullopt},
        {QJsonObject{{"quadrants", "important_urgent"}}, std::nullopt},
        {QJsonObject{{"quadrants", 4}}, std::nullopt},
        {QJsonArray{QJsonObject{{"quadrants", QJsonObject{}}}}, std::nullopt},
        {QJsonValue("quadrants"), std::nullopt},
        {QJsonValue(), std::nullopt},
    };
    for (const auto &c : cases) {
        const std::optional<TaskQuadrants> read = TaskQuadrants::fromReply(c.reply);
        // This has to stop the test on a mismatch, because the comparison below reads the expected
        // map whenever a result was returned, and for a rejected reply there is no such map.
        ASSERT_EQ(read.has_value(), c.quadrants.has_value()) << textOf(c.reply);
        if (read) {
            EXPECT_EQ(read->toJson(), *c.quadrants) << textOf(c.reply);
        }
    }
}

TEST(TaskQuadrants, TasksOfReadsBothEntryFormsInOrder)
{
    const TaskQuadrants quadrants(kMixed);
    const struct {
        const char *key;
        QStringList ids;
    } cases[] = {
        // A record that is not a map is an empty task, whose id reads as none.
        {"a_list", {"3", "null", "x"}},
        {"b_object", {"3", "y"}},
        {"c_object_without_tasks", {}},
        {"d_object_with_other_tasks", {}},
        {"e_text", {}},
        {"f_null", {}},
        {"missing", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(idsOf(quadrants.tasksOf(QString::fromLatin1(c.key))), c.ids) << c.key;
    // Quadrants made without data have no entries, so a key that exists in the shared map gives an
    // empty list here.
    EXPECT_TRUE(TaskQuadrants().tasksOf(QStringLiteral("a_list")).isEmpty());
}

// QJsonObject keeps its keys sorted, so "a_list" is searched before "b_object". Both hold a task
// with id 3, completed in the first and pending in the second, and the answer true shows that the
// first one decides.
TEST(TaskQuadrants, TheFirstTaskWithTheIdTellsWhetherItIsCompleted)
{
    const TaskQuadrants quadrants(kMixed);
    const struct {
        const char *id;
        bool completed;
    } cases[] = {
        {"3", true},  // the number 3 under "a_list" comes before the text "3"
        {"y", true}, {"x", false}, {"nobody", false}, {"null", false},  // the non-map element has no status
    };
    for (const auto &c : cases)
        EXPECT_EQ(quadrants.isCompleted(QString::fromLatin1(c.id)), c.completed) << c.id;

    // A status that is a number is not the text "completed", so the task counts as not completed
    // instead of causing an error.
    const TaskQuadrants oddStatus(QJsonObject{{"a", QJsonArray{QJsonObject{{"id", "s"}, {"status", 2}}}}});
    EXPECT_FALSE(oddStatus.isCompleted(QStringLiteral("s")));
}

TEST(TaskQuadrants, SetStatusWritesEveryTaskWithTheIdInBothFormsAndNothingElse)
{
    TaskQuadrants quadrants(kMixed);
    // The text "3" has to match the number 3 in the list as well as the text "3" in the object,
    // and the stored ids must keep their types.
    quadrants.setStatus(QStringLiteral("3"), QStringLiteral("in_progress"));

    // Starting from a copy of the whole map means the untouched entries, the bare 7 and the
    // neighbouring tasks are compared too. Writing to the copy leaves the shared map as it was for
    // other tests.
    QJsonObject expected = kMixed;
    expected["a_list"] = QJsonArray{QJsonObject{{"id", 3}, {"status", "in_progress"}}, 7, QJsonObject{{"id", "x"}}};
    expected["b_object"] = QJsonObject{{"tasks",
                                        QJsonArray{QJsonObject{{"id", "3"}, {"status", "in_progress"}},
                                                   QJsonObject{{"id", "y"}, {"status", "completed"}}}}};
    EXPECT_EQ(quadrants.toJson(), expected);

    // A task without a status gains one; an unknown id changes nothing.
    quadrants.setStatus(QStringLiteral("x"), QStringLiteral("completed"));
    EXPECT_TRUE(quadrants.isCompleted(QStringLiteral("x")));
    // The whole map is compared, so a record added under some key by mistake would show up as
    // well.
    const QJsonObject before = quadrants.toJson();
    quadrants.setStatus(QStringLiteral("nobody"), QStringLiteral("completed"));
    EXPECT_EQ(quadrants.toJson(), before);
}
