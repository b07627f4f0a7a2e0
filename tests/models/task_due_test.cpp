/*
 * Checks the date arithmetic behind a task list: days until the end date, a sort score built on
 * nearness and priority, the due text and the overdue label. The current time is passed in as a
 * fixed moment, so results don't depend on the day the tests run. Dates are written as offsets
 * from that moment where nearness matters, and as plain text where only the wording does.
 */
#include "models/task_due.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <QJsonObject>

namespace {

const QDateTime kNow(QDate(2026, 3, 10), QTime(10, 0));

QString day(int offset)
{
    return kNow.date().addDays(offset).toString(Qt::ISODate);
}

Task task(QJsonObject fields)
{
    return Task(fields);
}

}  // namespace

TEST(TaskDaysUntilEnd, CountsWholeDaysFromTodaysMidnightTowardZero)
{
    // Hours are counted from midnight of today, not from 10:00, and the fraction is dropped toward
    // zero. The day before yesterday at 18:00 is 30 hours back, which gives -1, and tomorrow noon
    // is 36 hours ahead, which gives 1. A null or unreadable date has no count.
    const struct {
        QJsonValue end;
        std::optional<int> days;
    } cases[] = {
        {day(-1), -1},
        {day(0), 0},
        {day(3), 3},
        {day(-600), -600},
        // Yesterday 18:00 is six hours before midnight: still today.
        {day(-1) + QStringLiteral("T18:00:00"), 0},
        {day(-2) + QStringLiteral("T18:00:00"), -1},
        {day(1) + QStringLiteral("T12:00:00"), 1},
        {day(0) + QStringLiteral("T23:59:00"), 0},
        {QJsonValue(), std::nullopt},
        {QStringLiteral("soon"), std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(taskDaysUntilEnd(task({{"end_date", c.end}}), kNow), c.days) << c.end.toString().toStdString();
}

TEST(TaskSortScore, RanksByPriorityAndNearnessOfTheEndDate)
{
    // Priority adds 100, 50 or 20. Overdue tasks start from 2000 plus the negative days, so high
    // and one day late is 2000 - 1 + 100 = 2099. Today gives 1500; one to seven days ahead give
    // 1000 + 7 - days, so low in three days is 1024. Later dates give 500 and no date gives 0.
    // Completed and cancelled tasks score -1000 whatever their date.
    const struct {
        const char *priority;
        const char *status;
        QJsonValue end;
        int score;
    } cases[] = {
        {"high", "pending", day(-1), 2099},        {"medium", "in_progress", day(0), 1550},
        {"low", "pending", day(-600), 1420},       {"high", "pending", day(7), 1100},
        {"high", "pending", day(1), 1106},         {"low", "pending", day(3), 1024},
        {"high", "pending", day(8), 600},          {"high", "pending", day(30), 600},
        {"medium", "pending", QJsonValue(), 50},   {"low", "pending", QJsonValue(), 20},
        {"urgent", "pending", QJsonValue(), 50},  // unknown priority reads as medium
        {nullptr, "pending", QJsonValue(), 50},    {"medium", "pending", day(-1) + QStringLiteral("T18:00:00"), 1550},
        {"high", "completed", day(-1), -1000},     {"high", "cancelled", day(0), -1000},
        {"low", "completed", QJsonValue(), -1000},
    };
    for (const auto &c : cases) {
        QJsonObject fields{{"status", c.status}, {"end_date", c.end}};
        // A null priority leaves the field out, which must score like medium.
        if (c.priority)
            fields.insert("priority", c.priority);
        EXPECT_EQ(taskSortScore(task(fields), kNow), c.score)
            << (c.priority ? c.priority : "(none)") << " " << c.status << " " << c.end.toString().toStdString();
    }
}

TEST(TaskDueText, EndDateElseStartDateWithTheEndTimeOfTimedTasks)
{
    // The time comes from end_time alone: 09:15 inside end_date is ignored. An unreadable end date
    // counts as absent and lets the start date in, and with neither date an end_time shows
    // nothing.
    const struct {
        QJsonObject fields;
        const char *text;
    } cases[] = {
        {{{"end_date", "2026-03-07"}, {"is_all_day", true}, {"end_time", "18:00"}}, "2026-03-07"},
        {{{"end_date", "2026-03-07"}, {"is_all_day", false}, {"end_time", "18:00"}}, "2026-03-07 18:00"},
        {{{"end_date", "2026-03-07T09:15:00"}, {"is_all_day", false}}, "2026-03-07"},
        {{{"end_date", "2026-03-07"}, {"is_all_day", false}, {"end_time", ""}}, "2026-03-07"},
        {{{"start_date", "2026-03-01"}, {"is_all_day", true}}, "2026-03-01"},
        {{{"end_date", "later"}, {"start_date", "2026-03-01"}, {"is_all_day", true}}, "2026-03-01"},
        {{{"is_all_day", false}, {"end_time", "18:00"}}, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(taskDueText(task(c.fields)), QString::fromUtf8(c.text)) << c.text;
}

TEST(TaskOverdueLabel, OnlyForOverdueTasks)
{
    EXPECT_EQ(taskOverdueLabel(-3), QStringLiteral("逾期 3 天"));
    EXPECT_EQ(taskOverdueLabel(-600), QStringLiteral("逾期 600 天"));
    // Due today is not yet overdue.
    EXPECT_EQ(taskOverdueLabel(0), QString());
    EXPECT_EQ(taskOverdueLabel(2), QString());
    EXPECT_EQ(taskOverdueLabel(std::nullopt), QString());
}
