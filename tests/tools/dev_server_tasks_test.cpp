/*
 * Checks tasks on the development server from two sides: through the client's task service over
 * HTTP, and by calling the server's reminder calculation directly with a chosen "now". The fixture
 * signs a user in, and its helpers seed tasks in the store or send requests past the service, so
 * that one path can confirm the other. Much of the work is date arithmetic: repeats at month ends,
 * leap days and lunar dates, where expected values come from fixed tables or from a separate list
 * of known lunar dates. Tests against the running server use the real clock and so build their
 * dates from today.
 */
#include "config/server_config.h"
#include "services/api_client.h"
#include "services/app_services.h"
#include "services/local_database.h"
#include "services/task_service.h"
#include "utils/json/exceptions.h"
#include "utils/json/json_value.h"

#include "support/async_test.h"
#include "support/qt_printers.h"
#include "support/test_context.h"
#include "support/test_session.h"
#include "tools/lunar_known_years.h"

#include "dev_server.h"
#include "tasks_api.h"

#include <gtest/gtest.h>

#include <QJsonArray>

namespace {

// The default of 09:00 matches the "09:00" reminders used throughout, so an expected reminder time
// can be written as just a day.
QDateTime local(const QDate &day, int h = 9, int min = 0)
{
    return QDateTime(day, QTime(h, min), Qt::LocalTime);
}

QDateTime local(int y, int m, int d, int h = 9, int min = 0)
{
    return local(QDate(y, m, d), h, min);
}

// Gives the yyyy-MM-dd form in which the tasks store plain dates.
QString day(const QDate &date)
{
    return date.toString(Qt::ISODate);
}

class DevServerTasksTest : public testing::Test {
protected:
    // The order counts: the server starts before its base URL is read, and the user must exist
    // before a token can be made for it. The session is filled last, before any service call.
    DevServerTasksTest()
    {
        dev.start();
        ServerConfig::setBaseUrl(dev.baseUrl());
        userId = dev.addUser(QStringLiteral("alice"), QStringLiteral("secret123"));
        token = dev.tokenFor(userId);
        test::session().setToken(token);
        test::session().setUserId(userId);
    }
    ~DevServerTasksTest() override { test::session().clear(); }
    TaskService &service() { return ctx.services().tasks(); }

    // Sends the request without the task service, so a check of the server's state does not depend
    // on the code under test.
    QJsonValue get(const QString &path)
    {
        const HttpResponse r = test::await(HttpClient::send("GET", ApiClient::url(path), ApiClient::headersFor(token)));
        return ApiClient::decode(r);
    }
    // Keeps the order of the reply, so comparing with a one-element list checks both the id and
    // that nothing else is due.
    QStringList reminderIds()
    {
        QStringList ids;
        for (const QJsonValue &v : get(QStringLiteral("/tasks/reminders")).toArray())
            ids.append(v.toObject().value("id").toString());
        return ids;
    }
    // Stores the fields as given, including states such as a past due date, and returns the new
    // record's id.
    QString addTask(const QJsonObject &fields) { return dev.addRecord(userId, "tasks", fields).value("id").toString(); }

    TestContext ctx;
    DevServer dev;
    // Bound to the context's database while the fixture is constructed, so ctx has to stay
    // declared above it.
    LocalDatabase &db = ctx.database();
    QString userId;
    QString token;
};

}  // namespace

// One task goes through the service and one straight into the store, and both must show up in the
// same lists.
TEST_F(DevServerTasksTest, ServiceListsFiltersAndQuadrantsAgainstTheServer)
{
    NewTask task;
    task.title = QStringLiteral("Urgent thing");
    task.status = QStringLiteral("pending");
    task.importance = QStringLiteral("important");
    task.urgency = QStringLiteral("urgent");
    task.endDate = QDateTime::currentDateTime().addDays(1);
    // Due tomorrow at 09:00, which lies ahead at whatever hour the test runs.
    task.reminder = TaskReminderSetting::onDueDay(QStringLiteral("09:00"), day(QDate::currentDate().addDays(1)));
    const QString urgentId = test::await(service().createTask(task)).toObject().value("id").toString();
    addTask({{"title", "Done"}, {"status", "completed"}, {"priority", "low"}});

    const QList<Task> all = test::await(service().fetchTasks()).tasks;
    ASSERT_EQ(all.size(), 2);
    // Picks the task by id, so the order of the list is no part of this check.
    const Task urgent = all[0].id() == urgentId ? all[0] : all[1];
    // Compared as points in time, not as text, so the form and time zone the server writes do not
    // matter.
    EXPECT_EQ(parseIsoDateTime(urgent.value("next_reminder_at").toString()),
              local(QDate::currentDate().addDays(1).year(), QDate::currentDate().addDays(1).month(),
                    QDate::currentDate().addDays(1).day()));
    const QList<Task> done = test::await(service().fetchTasks(QStringLiteral("completed"))).tasks;
    ASSERT_EQ(done.size(), 1);
    EXPECT_EQ(done[0].title(), QStringLiteral("Done"));

    // The second task names neither importance nor urgency and is expected under unimportant and
    // not urgent. Being completed does not keep it out of the quadrants.
    const QJsonObject quadrants = test::await(service().getQuadrants()).toObject().value("quadrants").toObject();
    EXPECT_EQ(quadrants.value("important_urgent").toObject().value("tasks").toArray().size(), 1);
    EXPECT_EQ(quadrants.value("unimportant_not_urgent").toObject().value("tasks").toArray().size(), 1);
    EXPECT_TRUE(quadrants.value("important_not_urgent").toObject().value("tasks").toArray().isEmpty());
}

// Of the four tasks just the first may be reported: the others are not due yet, already completed,
// or have a past end date but no reminder.
TEST_F(DevServerTasksTest, DueRemindersAreReportedUntilAcknowledged)
{
    // Yesterday at 09:00 has passed and the day after tomorrow has not, whatever the time of day,
    // so the test does not depend on when it runs.
    const QString yesterday = day(QDate::currentDate().addDays(-1));
    const QString due = addTask(
        {{"title", "Due"}, {"reminder", QJsonObject{{"type", "time"}, {"time", "09:00"}, {"date", yesterday}}}});
    addTask({{"title", "Later"},
             {"reminder",
              QJsonObject{{"type", "time"}, {"time", "09:00"}, {"date", day(QDate::currentDate().addDays(2))}}}});
    addTask({{"title", "Finished"},
             {"status", "completed"},
             {"reminder", QJsonObject{{"type", "time"}, {"time", "09:00"}, {"date", yesterday}}}});
    addTask({{"title", "Silent"}, {"end_date", yesterday}});

    // Asked twice because reading the list must not count as acknowledging; a client that fails
    // after fetching can still get the reminder again.
    EXPECT_EQ(reminderIds(), QStringList{due});
    EXPECT_EQ(reminderIds(), QStringList{due}) << "still due until acknowledged";

    const HttpResponse ack =
        test::await(HttpClient::send("POST", ApiClient::url("/tasks/reminders/ack"), ApiClient::headersFor(token),
                                     ApiClient::jsonBody(QJsonObject{{"task_ids", QJsonArray{due}}})));
    // The reply counts the tasks that were acknowledged, here the one id sent.
    EXPECT_EQ(ApiClient::decode(ack).toObject().value("acknowledged"), QJsonValue(1));
    EXPECT_TRUE(reminderIds().isEmpty());
    // A one-off reminder has no later date, so after the acknowledgement nothing remains to be
    // scheduled.
    EXPECT_TRUE(get("/tasks/" + due).toObject().value("next_reminder_at").isNull());
}

// An interval of 2 days moves the end date from 2026-05-01 to 2026-05-03. The repeat is a new
// pending task with its own id, and the task it came from is completed by the same call.
TEST_F(DevServerTasksTest, RepeatMakesTheNextOccurrence)
{
    const QString id = addTask({{"title", "Water plants"},
                                {"status", "pending"},
                                {"is_recurring", true},
                                {"recurrence_pattern", "daily"},
                                {"recurrence_interval", 2},
                                {"start_date", "2026-05-01"},
                                {"end_date", "2026-05-01"}});
    const QJsonObject next = test::await(service().repeatTask(id)).toObject();
    EXPECT_NE(next.value("id").toString(), id);
    EXPECT_EQ(next.value("end_date"), QJsonValue("2026-05-03"));
    EXPECT_EQ(next.value("status"), QJsonValue("pending"));
    EXPECT_EQ(get("/tasks/" + id).toObject().value("status"), QJsonValue("completed"));

    // Without a recurrence there is no next date to compute, so the server refuses and the service
    // reports it as an exception.
    const QString once = addTask({{"title", "Once"}});
    EXPECT_THROW(test::await(service().repeatTask(once)), ApiFailure);
}

TEST_F(DevServerTasksTest, LunarToSolarAnswersEveryMonthAndDay)
{
    // The cases cover both ends of the supported years as well as late lunar months, whose solar
    // date falls in the following year: the last month of 2100 ends in January 2101.
    const struct {
        int year, month, day;
        const char *solar;
    } cases[] = {
        {2025, 1, 15, "2025-02-12"},
        {2025, 6, 1, "2025-06-25"},
        {2030, 1, 1, "2030-02-03"},
        {2025, 9, 30, "2025-11-19"},
        {1901, 1, 1, "1901-02-19"},
        {2100, 12, 29, "2101-01-28"},
        // A month of 29 days answers day 30 with its last day, the day its anniversary is reminded.
        {2025, 12, 30, "2026-02-16"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1-%2-%3").arg(c.year).arg(c.month).arg(c.day).toStdString());
        EXPECT_EQ(test::await(service().lunarToSolar(c.year, c.month, c.day)).toObject().value("solar_date"),
                  QJsonValue(c.solar));
    }
    // With the token gone the conversion must still answer, so it needs no sign-in.
    test::session().setToken(std::nullopt);
    EXPECT_EQ(test::await(service().lunarToSolar(2026, 8, 15)).toObject().value("solar_date"),
              QJsonValue("2026-09-25"));
    // The years just outside the range, next to 1901 and 2100 which convert above. A plain call
    // that succeeds would pass unnoticed, hence the explicit failure after it.
    for (const int year : {1900, 2101}) {
        try {
            test::await(service().lunarToSolar(year, 1, 1));
            ADD_FAILURE() << year << " converted";
        } catch (const ApiFailure &e) {
            EXPECT_EQ(e.status(), 404) << year;
        }
    }
}

// A day that a month lacks is cut to the month's last day, but the following step goes back to the
// first date. From 2026-01-31 the series is 02-28 and then 03-31; stepping from the cut date would
// give 03-28 and lose the 31st for good.
TEST_F(DevServerTasksTest, RepeatsStepFromTheFirstDateOfTheirSeries)
{
    // Each row holds the first date and the four dates that must follow. The yearly row runs to
    // 2032 so that 29 February is reached again after three years of 28 February.
    const struct {
        const char *name;
        const char *pattern;
        int interval;
        QString first;
        QStringList next;
    } cases[] = {
        {"monthly from the 31st", "monthly", 1, "2026-01-31", {"2026-02-28", "2026-03-31", "2026-04-30", "2026-05-31"}},
        {"every 2 months from 12-31",
         "monthly",
         2,
         "2025-12-31",
         {"2026-02-28", "2026-04-30", "2026-06-30", "2026-08-31"}},
        {"yearly from 29 February",
         "yearly",
         1,
         "2028-02-29",
         {"2029-02-28", "2030-02-28", "2031-02-28", "2032-02-29"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Becomes the id of the newest repeat in each round, so every step starts from a task that
        // was itself made by a repeat.
        QString id = addTask({{"title", c.name},
                              {"status", "pending"},
                              {"is_recurring", true},
                              {"recurrence_pattern", c.pattern},
                              {"recurrence_interval", c.interval},
                              {"calendar_type", "solar"},
                              {"start_date", c.first + "T00:00:00"},
                              {"end_date", c.first},
                              {"reminder", QJsonObject{{"type", "time"}, {"time", "09:00"}, {"date", c.first}}}});
        QStringList dates;
        for (int i = 0; i < 4; ++i) {
            const QJsonObject next = test::await(service().repeatTask(id)).toObject();
            id = next.value("id").toString();
            dates.append(next.value("end_date").toString());
            // The start keeps its date-and-time form while the end stays a plain date, and the
            // reminder's date moves along with both.
            EXPECT_EQ(next.value("start_date").toString(), dates.last() + "T00:00:00");
            EXPECT_EQ(next.value("reminder").toObject().value("date").toString(), dates.last());
            // The repeat's own reminders go on with the series, not from its clamped day.
            if (i + 1 < 4) {
                // The last round has no fifth date to compare with, so it is left out. In the
                // others "created_at", the time of the test run, is dropped so that the answer
                // rests on the series alone.
                QJsonObject reminded = next;
                reminded.remove("created_at");
                const QDate day = QDate::fromString(dates.last(), Qt::ISODate);
                // Acknowledged at 09:30, after that day's 09:00 reminder, and asked at 23:00. The
                // answer must therefore be the following date of the series: after 2026-02-28 that
                // is 2026-03-31 at 09:00.
                reminded.insert("reminder_notified_at", local(day, 9, 30).toUTC().toString(Qt::ISODate));
                EXPECT_EQ(TasksApi::nextReminderAt(reminded, local(day, 23)),
                          local(QDate::fromString(c.next[i + 1], Qt::ISODate)));
            }
        }
        EXPECT_EQ(dates, c.next);
    }
}

// Moving a repeat by hand starts the series anew. The second task would be due on 2026-02-28; once
// moved to 2026-03-10 its successor is due on 2026-04-10, with no return to the 31st.
TEST_F(DevServerTasksTest, RepeatsOfAMovedTaskStepFromItsNewDate)
{
    const QString first = addTask({{"title", "Rent"},
                                   {"status", "pending"},
                                   {"recurrence_pattern", "monthly"},
                                   {"recurrence_interval", 1},
                                   {"end_date", "2026-01-31"}});
    const QString second = test::await(service().repeatTask(first)).toObject().value("id").toString();
    TaskChanges moved;
    moved.endDate = QDate(2026, 3, 10).startOfDay();
    test::await(service().updateTask(second, moved));
    const QJsonObject third = test::await(service().repeatTask(second)).toObject();
    // Cut to ten characters because the date may carry a time after the update; just the day
    // matters here.
    EXPECT_EQ(third.value("end_date").toString().left(10), "2026-04-10");
}

TEST_F(DevServerTasksTest, ALunarRepeatGoesToTheNextLunarYear)
{
    // Lunar 2025-12-30 falls in solar 2026: the next is lunar 2026's, not lunar 2027's.
    const std::optional<QDate> first = lunar_known::solarDate(2025, 12, 30, true);
    const std::optional<QDate> next = lunar_known::solarDate(2026, 12, 30, true);
    ASSERT_TRUE(first && next);
    // No interval is given, and the expected date one lunar year on shows that a missing interval
    // counts as 1.
    const QString id = addTask({{"title", "除夕"},
                                {"status", "pending"},
                                {"is_recurring", true},
                                {"recurrence_pattern", "yearly"},
                                {"calendar_type", "lunar"},
                                {"lunar_month", 12},
                                {"lunar_day", 30},
                                {"end_date", day(*first)}});
    EXPECT_EQ(test::await(service().repeatTask(id)).toObject().value("end_date").toString(), day(*next));
}

// Calls the reminder calculation directly with a made-up current time, so fifty years of four
// anniversaries can be checked without a running server.
TEST(DevServerTaskReminders, ALunarAnniversaryIsRemindedEveryYear)
{
    const QJsonObject before3{{"type", "before"}, {"value", 3}, {"unit", "day"}, {"time", "08:30"}};
    const struct {
        int month, day;
    } anniversaries[] = {{1, 1}, {4, 10}, {8, 15}, {12, 30}};
    for (const auto &a : anniversaries) {
        // There is no end date, so the day of the anniversary can come from the lunar month and
        // day alone.
        const QJsonObject task{{"reminder", before3},
                               {"is_recurring", true},
                               {"recurrence_pattern", "yearly"},
                               {"calendar_type", "lunar"},
                               {"lunar_month", a.month},
                               {"lunar_day", a.day},
                               {"created_at", "2000-01-01T00:00:00Z"}};
        for (int year = 2030; year < 2080; ++year) {
            SCOPED_TRACE(QStringLiteral("%1 of %2/%3").arg(year).arg(a.month).arg(a.day).toStdString());
            // From the independent list: day 30 of a month of 29 days is its last day.
            const std::optional<QDate> day = lunar_known::solarDate(year, a.month, a.day, true);
            ASSERT_TRUE(day);
            // Three days before the anniversary at 08:30. Lunar 2030-01-01 is 2030-02-03, for
            // instance, so that year's reminder is due on 2030-01-31.
            const QDateTime due(day->addDays(-3), QTime(8, 30), Qt::LocalTime);
            // Asked twenty days ahead, the answer must be this year's reminder.
            EXPECT_EQ(TasksApi::nextReminderAt(task, due.addDays(-20)), due);
            QJsonObject acknowledged = task;
            // Acknowledged one minute after it was due and asked a minute later. A lunar year has
            // at least 353 days, so an answer more than 300 days on has to be next year's reminder
            // and not this one again.
            acknowledged.insert("reminder_notified_at", due.addSecs(60).toUTC().toString(Qt::ISODate));
            EXPECT_GT(TasksApi::nextReminderAt(acknowledged, due.addSecs(120)), due.addDays(300));
        }
    }
}

// Every row fixes its own "now", so the results do not depend on the day the test runs.
TEST(DevServerTaskReminders, NextReminderFromTheTaskFields)
{
    const QJsonObject before3{{"type", "before"}, {"value", 3}, {"unit", "day"}, {"time", "08:30"}};
    const struct {
        const char *name;
        QJsonObject task;
        QDateTime now;
        // An empty value means there is nothing to remind of. A time before "now" is possible too:
        // the daily task asked at 10:00 still answers 09:00 of that day, as it was not
        // acknowledged. Acknowledged at 09:30, it answers 09:00 of the next day. The solar row
        // takes 10 June less three days, 7 June at 08:30; the lunar one takes 2026-09-25 less
        // three days.
        std::optional<QDateTime> expected;
    } cases[] = {
        {"one-off, future",
         {{"reminder", QJsonObject{{"type", "time"}, {"time", "10:15"}, {"date", "2026-03-05"}}}},
         local(2026, 3, 1),
         local(2026, 3, 5, 10, 15)},
        {"one-off, acknowledged",
         {{"reminder", QJsonObject{{"type", "time"}, {"time", "10:15"}, {"date", "2026-03-05"}}},
          {"reminder_notified_at", local(2026, 3, 5, 10, 20).toUTC().toString(Qt::ISODate)}},
         local(2026, 3, 6),
         std::nullopt},
        {"daily, due today",
         {{"reminder", QJsonObject{{"type", "time"}, {"time", "09:00"}, {"date", "2026-01-01"}}},
          {"recurrence_pattern", "daily"},
          {"created_at", "2025-12-31T00:00:00Z"}},
         local(2026, 3, 5, 10),
         local(2026, 3, 5)},
        {"daily, after acknowledgement",
         {{"reminder", QJsonObject{{"type", "time"}, {"time", "09:00"}, {"date", "2026-01-01"}}},
          {"recurrence_pattern", "daily"},
          {"reminder_notified_at", local(2026, 3, 5, 9, 30).toUTC().toString(Qt::ISODate)}},
         local(2026, 3, 5, 10),
         local(2026, 3, 6)},
        {"solar anniversary, three days before",
         {{"reminder", before3},
          {"recurrence_pattern", "yearly"},
          {"calendar_type", "solar"},
          {"end_date", "2020-06-10"},
          {"created_at", "2020-01-01T00:00:00Z"}},
         local(2026, 6, 1),
         local(2026, 6, 7, 8, 30)},
        {"lunar anniversary",
         {{"reminder", before3},
          {"recurrence_pattern", "yearly"},
          {"calendar_type", "lunar"},
          {"lunar_month", 8},
          {"lunar_day", 15},
          {"created_at", "2024-01-01T00:00:00Z"}},
         local(2026, 9, 1),
         local(2026, 9, 22, 8, 30)},
        {"no reminder", {{"end_date", "2026-03-05"}}, local(2026, 3, 1), std::nullopt},
        {"cancelled",
         {{"status", "cancelled"},
          {"reminder", QJsonObject{{"type", "time"}, {"time", "10:15"}, {"date", "2026-03-05"}}}},
         local(2026, 3, 1),
         std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TasksApi::nextReminderAt(c.task, c.now), c.expected) << c.name;
}
