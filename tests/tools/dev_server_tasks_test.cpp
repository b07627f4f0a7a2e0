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

#include "dev_server.h"
#include "tasks_api.h"

#include <gtest/gtest.h>

#include <QJsonArray>

namespace {

QDateTime local(int y, int m, int d, int h = 9, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min), Qt::LocalTime);
}

QString day(const QDate &date)
{
    return date.toString(Qt::ISODate);
}

class DevServerTasksTest : public testing::Test {
protected:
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

    QJsonValue get(const QString &path)
    {
        const HttpResponse r = test::await(HttpClient::send("GET", ApiClient::url(path), ApiClient::headersFor(token)));
        return ApiClient::decode(r);
    }
    QStringList reminderIds()
    {
        QStringList ids;
        for (const QJsonValue &v : get(QStringLiteral("/tasks/reminders")).toArray())
            ids.append(v.toObject().value("id").toString());
        return ids;
    }
    QString addTask(const QJsonObject &fields) { return dev.addRecord(userId, "tasks", fields).value("id").toString(); }

    TestContext ctx;
    DevServer dev;
    LocalDatabase &db = ctx.database();
    QString userId;
    QString token;
};

}  // namespace

TEST_F(DevServerTasksTest, ServiceListsFiltersAndQuadrantsAgainstTheServer)
{
    NewTask task;
    task.title = QStringLiteral("Urgent thing");
    task.status = QStringLiteral("pending");
    task.importance = QStringLiteral("important");
    task.urgency = QStringLiteral("urgent");
    task.endDate = QDateTime::currentDateTime().addDays(1);
    task.reminder = QJsonObject{{"type", "time"}, {"time", "09:00"}, {"date", day(QDate::currentDate().addDays(1))}};
    const QString urgentId = test::await(service().createTask(task)).toObject().value("id").toString();
    addTask({{"title", "Done"}, {"status", "completed"}, {"priority", "low"}});

    const QList<Task> all = test::await(service().getTasks());
    ASSERT_EQ(all.size(), 2);
    const Task urgent = all[0].id() == urgentId ? all[0] : all[1];
    EXPECT_EQ(parseIsoDateTime(urgent.value("next_reminder_at").toString()),
              local(QDate::currentDate().addDays(1).year(), QDate::currentDate().addDays(1).month(),
                    QDate::currentDate().addDays(1).day()));
    const QList<Task> done = test::await(service().getTasks(QStringLiteral("completed")));
    ASSERT_EQ(done.size(), 1);
    EXPECT_EQ(done[0].title(), QStringLiteral("Done"));

    const QJsonObject quadrants = test::await(service().getQuadrants()).toObject().value("quadrants").toObject();
    EXPECT_EQ(quadrants.value("important_urgent").toObject().value("tasks").toArray().size(), 1);
    EXPECT_EQ(quadrants.value("unimportant_not_urgent").toObject().value("tasks").toArray().size(), 1);
    EXPECT_TRUE(quadrants.value("important_not_urgent").toObject().value("tasks").toArray().isEmpty());
}

TEST_F(DevServerTasksTest, DueRemindersAreReportedUntilAcknowledged)
{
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

    EXPECT_EQ(reminderIds(), QStringList{due});
    EXPECT_EQ(reminderIds(), QStringList{due}) << "still due until acknowledged";

    const HttpResponse ack =
        test::await(HttpClient::send("POST", ApiClient::url("/tasks/reminders/ack"), ApiClient::headersFor(token),
                                     ApiClient::jsonBody(QJsonObject{{"task_ids", QJsonArray{due}}})));
    EXPECT_EQ(ApiClient::decode(ack).toObject().value("acknowledged"), QJsonValue(1));
    EXPECT_TRUE(reminderIds().isEmpty());
    EXPECT_TRUE(get("/tasks/" + due).toObject().value("next_reminder_at").isNull());
}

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

    const QString once = addTask({{"title", "Once"}});
    EXPECT_THROW(test::await(service().repeatTask(once)), ApiFailure);
}

TEST_F(DevServerTasksTest, LunarToSolarFromTheTable)
{
    EXPECT_EQ(test::await(service().lunarToSolar(2025, 1, 15)).toObject().value("solar_date"),
              QJsonValue("2025-02-12"));
    test::session().setToken(std::nullopt);
    EXPECT_EQ(test::await(service().lunarToSolar(2026, 8, 15)).toObject().value("solar_date"),
              QJsonValue("2026-09-25"));
    EXPECT_THROW(test::await(service().lunarToSolar(2031, 3, 3)), ApiFailure);
}

TEST(DevServerTaskReminders, NextReminderFromTheTaskFields)
{
    const QJsonObject before3{{"type", "before"}, {"value", 3}, {"unit", "day"}, {"time", "08:30"}};
    const struct {
        const char *name;
        QJsonObject task;
        QDateTime now;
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
