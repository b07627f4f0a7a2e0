// What one task change costs the reminder timer and the desktop notifications
// at 1k, 10k and 100k tasks with a reminder ahead, and what the first sync of
// the desktop notifications costs (a list's first, with nothing scheduled),
// beside their floor: one pass over the list reading one field of every task.
#include "bench_support.h"
#include "platform/notification_backend.h"
#include "platform/platform.h"
#include "services/local_notification_service.h"
#include "services/reminder_service.h"
#include "utils/json/json_value.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QJsonObject>

#include <memory>

namespace {

// Shows nothing: the bench times the schedule, not the desktop.
class SilentBackend : public NotificationBackend {
public:
    bool initialize(const NotificationRegistration &) override { return true; }
    void show(int, const QString &, const QString &, const QString &) override {}
    void cancel(int) override {}
    void cancelAll() override {}
};

Task makeTask(int i, int revision)
{
    const QDateTime at = QDateTime(QDate(2030, 1, 1), QTime(9, 0), Qt::UTC).addSecs(qint64(i) * 60);
    return Task(QJsonObject{{"id", QStringLiteral("task-%1").arg(i)},
                            {"user_id", "u1"},
                            {"title", QStringLiteral("任务 %1 / %2").arg(i).arg(revision)},
                            {"description", "每周一次的例行事项"},
                            {"status", "pending"},
                            {"priority", "medium"},
                            {"due_date", "2030-01-01"},
                            {"is_active", 1},
                            {"next_reminder_at", at.toString(Qt::ISODateWithMs)},
                            {"updated_at", "2026-12-01T08:00:00.000Z"}});
}

QList<Task> makeTasks(int count)
{
    QList<Task> tasks;
    tasks.reserve(count);
    for (int i = 0; i < count; ++i)
        tasks.append(makeTask(i, 0));
    return tasks;
}

// Each iteration ticks one task (a new record in its place, as the store hands it on).
void tick(QList<Task> &tasks, int &revision)
{
    ++revision;
    const int place = (revision * 7919) % int(tasks.size());
    tasks[place] = makeTask(place, revision);
}

void BM_ReadOneFieldFloor(benchmark::State &state)
{
    const QList<Task> tasks = makeTasks(int(state.range(0)));
    for (auto _ : state) {
        qsizetype length = 0;
        for (const Task &task : tasks)
            length += task.nextReminderAt().size();
        benchmark::DoNotOptimize(length);
    }
}

void BM_ReminderTimerTick(benchmark::State &state)
{
    QList<Task> tasks = makeTasks(int(state.range(0)));
    ReminderService reminders;
    reminders.scheduleFromTasks(tasks);
    int revision = 0;
    for (auto _ : state) {
        tick(tasks, revision);
        reminders.scheduleFromTasks(tasks);
    }
}

void BM_NotificationSyncTick(benchmark::State &state)
{
    QList<Task> tasks = makeTasks(int(state.range(0)));
    LocalNotificationService notifications;
    bench::run(notifications.init());
    bench::run(notifications.syncFromTasks(tasks));
    int revision = 0;
    for (auto _ : state) {
        tick(tasks, revision);
        bench::run(notifications.syncFromTasks(tasks));
    }
    state.counters["scheduled"] = double(notifications.scheduled().size());
}

// The first sync of a fresh service: every task's toast scheduled.
void BM_NotificationFirstSync(benchmark::State &state)
{
    const QList<Task> tasks = makeTasks(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        auto notifications = std::make_unique<LocalNotificationService>();
        bench::run(notifications->init());
        state.ResumeTiming();
        bench::run(notifications->syncFromTasks(tasks));
        state.PauseTiming();
        if (notifications->scheduled().size() != tasks.size())
            state.SkipWithError("not every toast was scheduled");
        notifications.reset();
        state.ResumeTiming();
    }
}

BENCHMARK(BM_ReadOneFieldFloor)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReminderTimerTick)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NotificationSyncTick)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NotificationFirstSync)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_NotificationFirstSync)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Platform::setNotificationBackend(std::make_unique<SilentBackend>());
    return bench::runBenchmarks(argc, argv);
}
