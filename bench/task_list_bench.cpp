// The task list with 10,000 tasks in the cache: the screen built and its
// first frame painted, one scrolling frame (with its 95th percentile), and one
// store change (a task ticked, the list told, the frame painted again).
#include "bench_support.h"
#include "providers/app_stores.h"
#include "providers/auth_provider.h"
#include "providers/task_provider.h"
#include "screens/task_screen.h"
#include "services/local_database.h"
#include "services/preferences.h"
#include "services/task_service.h"
#include "widgets/swipe_list_view.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QScrollBar>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

using bench::run;

constexpr int kTasks = 10000;
const QString kUser = QStringLiteral("u1");

QJsonObject taskRecord(int i)
{
    static const char *const priorities[] = {"high", "medium", "low"};
    static const char *const statuses[] = {"pending", "pending", "in_progress", "completed"};
    QJsonObject t{{"id", QStringLiteral("t%1").arg(i)},
                  {"user_id", kUser},
                  {"title", QStringLiteral("任务 %1：整理季度报告并发给团队").arg(i)},
                  {"description", QStringLiteral("第 %1 项").arg(i)},
                  {"priority", priorities[i % 3]},
                  {"status", statuses[i % 4]},
                  {"is_all_day", true},
                  {"is_recurring", i % 11 == 0},
                  {"is_active", 1}};
    if (i % 2 == 0)
        t.insert("end_date", QDate(2026, 3, 10).addDays(i % 60 - 30).toString(Qt::ISODate));
    if (i % 5 == 0)
        t.insert("person_ids", QJsonArray{QStringLiteral("p%1").arg(i % 100)});
    return t;
}

struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<Preferences> preferences;
    std::unique_ptr<LocalDatabase> db;
    std::unique_ptr<AppStores> stores;

    Fixture()
    {
        if (!dir.isValid()) {
            std::fprintf(stderr, "task_list_bench: no temporary folder\n");
            std::exit(1);
        }
        preferences = std::make_unique<Preferences>(dir.filePath(QStringLiteral("preferences.json")));
        db = std::make_unique<LocalDatabase>(dir.filePath(QStringLiteral("quillmoss.db")));
        QList<QJsonObject> records;
        for (int i = 0; i < kTasks; ++i)
            records << taskRecord(i);
        db->cacheTasks(records);
        TaskService::instance().setDatabase(db.get());
        // Signed out, the store reads the cached tasks: all of them.
        stores = std::make_unique<AppStores>(*preferences, std::make_unique<AuthProvider>(*preferences));
        run(stores->tasks().loadTasks(kUser, std::nullopt));
        if (stores->tasks().tasks().size() != kTasks) {
            std::fprintf(stderr, "task_list_bench: %d tasks in the store\n", int(stores->tasks().tasks().size()));
            std::exit(1);
        }
    }
};

std::unique_ptr<Fixture> g_fixture;

Fixture &fixture()
{
    if (!g_fixture)
        g_fixture = std::make_unique<Fixture>();
    return *g_fixture;
}

constexpr QSize kWindow(480, 800);

void paint(QWidget *widget, QImage &frame)
{
    widget->render(&frame);
    benchmark::DoNotOptimize(frame.bits());
}

void setPercentiles(benchmark::State &state, QList<double> ms)
{
    if (ms.isEmpty())
        return;
    std::sort(ms.begin(), ms.end());
    state.counters["p50_ms"] = ms[ms.size() / 2];
    state.counters["p95_ms"] = ms[qMin(ms.size() - 1, ms.size() * 95 / 100)];
    state.counters["max_ms"] = ms.last();
}

// A screen over the full store, shown and painted once.
struct Shown {
    explicit Shown(Fixture &f) : screen(*f.stores), frame(kWindow, QImage::Format_ARGB32_Premultiplied)
    {
        screen.resize(kWindow);
        screen.show();
        paint(&screen, frame);
    }
    TaskScreen screen;
    QImage frame;
};

// The screen made over a full store, laid out and painted once.
void BM_BuildAndFirstPaint(benchmark::State &state)
{
    Fixture &f = fixture();
    QImage frame(kWindow, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        auto screen = std::make_unique<TaskScreen>(*f.stores);
        screen->resize(kWindow);
        screen->show();
        paint(screen.get(), frame);
        if (screen->listView()->model()->rowCount() != kTasks)
            state.SkipWithError("not every task is in the list");
    }
}
BENCHMARK(BM_BuildAndFirstPaint)->Unit(benchmark::kMillisecond);

// One frame of scrolling: three cards further, the list painted.
void BM_ScrollFrame(benchmark::State &state)
{
    Fixture &f = fixture();
    Shown shown(f);
    SwipeListView *list = shown.screen.listView();
    QScrollBar *bar = list->verticalScrollBar();
    QImage listFrame(list->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    QList<double> ms;
    QElapsedTimer timer;
    int value = 0;
    for (auto _ : state) {
        timer.start();
        value = (value + 240) % qMax(1, bar->maximum());
        bar->setValue(value);
        paint(list->viewport(), listFrame);
        ms << timer.nsecsElapsed() / 1e6;
    }
    setPercentiles(state, ms);
}
BENCHMARK(BM_ScrollFrame)->Unit(benchmark::kMicrosecond);

// One store change: a task in the middle ticked (offline, so its cache row
// is written too), the list updated and painted again.
void BM_StoreChange(benchmark::State &state)
{
    Fixture &f = fixture();
    Shown shown(f);
    TaskScreen &screen = shown.screen;
    QImage &frame = shown.frame;
    TaskProvider &store = f.stores->tasks();
    QList<double> ms;
    QElapsedTimer timer;
    int i = 0;
    for (auto _ : state) {
        const Task task = store.tasks().at((i++ * 37) % kTasks);
        const QString next =
            task.status() == TaskStatus::completed ? QStringLiteral("pending") : QStringLiteral("completed");
        timer.start();
        run([&]() -> QCoro::Task<void> { co_await store.updateTask(task.id(), next); }());
        QCoreApplication::processEvents();
        paint(&screen, frame);
        ms << timer.nsecsElapsed() / 1e6;
    }
    setPercentiles(state, ms);
}
BENCHMARK(BM_StoreChange)->Unit(benchmark::kMillisecond);

// The list's own share of a change: the store tells of a change and the
// screen works out the rows again (nothing differs), lays out and paints.
void BM_StoreChangedSignal(benchmark::State &state)
{
    Fixture &f = fixture();
    Shown shown(f);
    TaskScreen &screen = shown.screen;
    QImage &frame = shown.frame;
    for (auto _ : state) {
        emit f.stores->tasks().changed();
        QCoreApplication::processEvents();
        paint(&screen, frame);
    }
}
BENCHMARK(BM_StoreChangedSignal)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8() + "/data");
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8() + "/config");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_fixture.reset();
    TaskService::instance().setDatabase(nullptr);
    return 0;
}
