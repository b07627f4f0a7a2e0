/*
 * Checks how people ids and dates are read out of loosely typed JSON. A table of records goes
 * through Task, Transaction and the shared linkedPersonIds function with one expected answer for
 * the three, so their rules cannot drift apart. Date fields come back first as raw text, and
 * WrittenDays then turns such texts into calendar days.
 */
#include "models/linked_people.h"
#include "models/task.h"
#include "models/transaction.h"
#include "models/written_days.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

namespace {

// The record as compact JSON, streamed into a failed check, since the rows of these tables carry
// no names.
std::string textOf(const QJsonObject &record)
{
    return QJsonDocument(record).toJson(QJsonDocument::Compact).toStdString();
}

}  // namespace

// Ids from the list come first in list order, then the single id. Empty texts are dropped, numbers
// become text, and a repeated id keeps its first place: p1, p2, p1 with single p2 gives p1, p2.
TEST(LinkedPersonIds, TheListsIdsThenTheSingleOneEachOnceForTasksAndTransactions)
{
    const struct {
        QJsonObject record;
        QStringList ids;
    } cases[] = {
        {QJsonObject{}, {}},
        {QJsonObject{{"person_ids", QJsonArray{"p2", "", 3}}, {"person_id", "p1"}}, {"p2", "3", "p1"}},
        {QJsonObject{{"person_ids", QJsonArray{"p1", "p2", "p1"}}, {"person_id", "p2"}}, {"p1", "p2"}},
        {QJsonObject{{"person_ids", QJsonArray{}}, {"person_id", 5}}, {"5"}},
        // A null element reads as the text "null", as the list names it.
        {QJsonObject{{"person_ids", QJsonArray{QJsonValue()}}, {"person_id", QJsonValue()}}, {"null"}},
        // A list of another type counts as no list.
        {QJsonObject{{"person_ids", "p1"}, {"person_id", ""}}, {}},
        {QJsonObject{{"person_ids", QJsonObject{{"a", "p1"}}}, {"person_id", "p3"}}, {"p3"}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(Task(c.record).linkedPersonIds(), c.ids) << textOf(c.record);
        EXPECT_EQ(Transaction(c.record).linkedPersonIds(), c.ids) << textOf(c.record);
        EXPECT_EQ(linkedPersonIds(JsonModel(c.record)), c.ids) << textOf(c.record);
    }
}

// The text is handed over without trimming or date checks, so " soon " keeps its spaces, and the
// number 20240305 becomes its digits.
TEST(RecordDateTexts, AsWrittenAndNoneWhenAbsentNullOrEmpty)
{
    const struct {
        QJsonValue stored;
        std::optional<QString> text;
    } cases[] = {
        {QJsonValue(QJsonValue::Undefined), std::nullopt},
        {QJsonValue(), std::nullopt},
        {QJsonValue(""), std::nullopt},
        {QJsonValue("2024-03-05T23:30:00Z"), QString("2024-03-05T23:30:00Z")},
        {QJsonValue(" soon "), QString(" soon ")},
        {QJsonValue(20240305), QString("20240305")},
    };
    for (const auto &c : cases) {
        QJsonObject task;
        QJsonObject transaction;
        // The undefined row leaves both records empty, which tests an absent key apart from the
        // row that stores null.
        if (!c.stored.isUndefined()) {
            task = QJsonObject{{"start_date", c.stored}, {"end_date", c.stored}};
            transaction = QJsonObject{{"date", c.stored}};
        }
        EXPECT_EQ(Task(task).startDateText(), c.text) << textOf(task);
        EXPECT_EQ(Task(task).endDateText(), c.text) << textOf(task);
        EXPECT_EQ(Transaction(transaction).dateText(), c.text) << textOf(transaction);
    }
    // The loop stores one value under both keys and could not notice swapped readers; two
    // different days can.
    const Task both(QJsonObject{{"start_date", "2024-03-04"}, {"end_date", "2024-03-06"}});
    EXPECT_EQ(both.startDateText(), QString("2024-03-04"));
    EXPECT_EQ(both.endDateText(), QString("2024-03-06"));
}

// An offset in the text is not applied: 23:30Z on the 5th is already the 6th at +09:00, yet the
// day stays the 5th. A day that does not exist, such as 30 February, gives none.
TEST(WrittenDays, TheDayAsWrittenWhateverTheZone)
{
    // One object serves both rounds, so the second round asks again for texts it has seen,
    // including those that gave no day.
    WrittenDays days;
    const struct {
        const char *text;
        std::optional<QDate> day;
    } cases[] = {
        {"2024-03-05", QDate(2024, 3, 5)},
        {"2024-03-05T23:30:00Z", QDate(2024, 3, 5)},
        {"2024-03-05T18:00:00+09:00", QDate(2024, 3, 5)},
        {"2024-03-05T00:30:00-05:00", QDate(2024, 3, 5)},
        {"20240305T083000Z", QDate(2024, 3, 5)},
        {"2024-02-30", std::nullopt},
        {"not a day", std::nullopt},
        {"", std::nullopt},
    };
    // Twice: a text read before gives the same day.
    for (int round = 0; round < 2; ++round) {
        for (const auto &c : cases)
            EXPECT_EQ(days.dayOf(QString::fromLatin1(c.text)), c.day) << c.text << " round " << round;
    }
}
