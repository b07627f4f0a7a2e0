// The task list as the user meets it: pushed over the shell in the app's
// 1280×800 window, with 10,000 tasks and the 10,000 people they name in the
// stores (QUILLMOSS_BENCH_ROWS sets another count). Each figure stops at the
// first frame flushed to the window: the screen built and shown, one scrolled
// frame (95th percentile), and one store change (a task ticked offline, its
// cache row written, the list told). Each is printed beside its floor measured
// in the same run: the build beside a bare QListView of uniform rows of the
// same titles, built and shown the same way (and beside one that measures every
// row, a yardstick only); a change beside one row of that bare view changed
// and painted.
#include "shell_window.h"

#include "screens/tasks/task_form_page.h"
#include "screens/tasks/task_screen.h"
#include "screens/today/today_screen.h"
#include "widgets/swipe_list_view.h"

#include <QScrollBar>
#include <QStringListModel>

namespace {

using namespace bench;

std::unique_ptr<Shell> g_shell;

Shell &shell()
{
    if (!g_shell)
        g_shell = std::make_unique<Shell>();
    return *g_shell;
}

// The today page under the shell follows the task store too; for the list's
// own share of a change it stops following it (for the rest of the run).
void cutTodayPage(Shell &s)
{
    for (TodayScreen *today : s.shell->findChildren<TodayScreen *>())
        QObject::disconnect(&s.stores->tasks(), &TaskProvider::changed, today, nullptr);
}

// A figure's line, saying whose share it is: `format` holds one %s for it
// before the figures' own conversions (written %%).
void noteShare(const std::string &name, bool listAlone, const char *format, double a, double b, double c, double d = 0,
               double e = 0)
{
    char line[400];
    std::snprintf(line, sizeof line, format,
                  listAlone ? "the list alone, the today page not following" : "the app, the today page following too");
    note(name + (listAlone ? " b" : " a"), line, a, b, c, d, e);
}

// As the today page opens it.
TaskScreen *newTaskScreen(AppStores &stores)
{
    auto *screen = new TaskScreen(stores);
    AppStores *s = &stores;
    screen->setEditorFactory([s](std::optional<Task> task) { return new TaskFormPage(*s, std::move(task)); });
    return screen;
}

QStringList taskTitles(const TaskProvider &store)
{
    QStringList titles;
    titles.reserve(store.tasks().size());
    for (const Task &task : store.tasks())
        titles.append(task.title());
    return titles;
}

double elapsedMs(const QElapsedTimer &clock)
{
    return double(clock.nsecsElapsed()) / 1e6;
}

// The bare view pushed over the shell until its rows are on the window.
[[gnu::noinline]] double showBareList(Shell &s, const QStringList &titles, bool uniform)
{
    QElapsedTimer clock;
    clock.start();
    QWidget *page = bareListPage(titles, uniform);
    s.navigator().push(page);
    untilPainted(static_cast<QListView *>(page)->viewport());
    return elapsedMs(clock);
}

// The task list pushed over the shell, as the today page opens it, until its
// rows are on the window.
[[gnu::noinline]] double showTaskList(Shell &s, TaskScreen *&screen)
{
    QElapsedTimer clock;
    clock.start();
    screen = newTaskScreen(*s.stores);
    s.navigator().push(screen);
    untilPainted(screen->listView()->viewport());
    return elapsedMs(clock);
}

// The screen against the bare view, built the same way; the pages go again
// outside the timing.
void BM_BuildToFirstFrame(benchmark::State &state)
{
    Shell &s = shell();
    const QStringList titles = taskTitles(s.stores->tasks());
    Timings ours;
    Timings bare;
    Timings uniform;
    for (auto _ : state) {
        bare.add(showBareList(s, titles, false));
        s.navigator().pop();
        settle();
        uniform.add(showBareList(s, titles, true));
        s.navigator().pop();
        settle();

        TaskScreen *screen = nullptr;
        const double ms = showTaskList(s, screen);
        ours.add(ms);
        state.SetIterationTime(ms / 1e3);
        if (screen->listView()->model()->rowCount() != kShellRecords)
            state.SkipWithError("not every task is in the list");
        s.navigator().pop();
        settle();
    }
    noteBuild(state, "task list", ours, bare, uniform);
}
BENCHMARK(BM_BuildToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// The screen on show over the shell.
struct Shown {
    explicit Shown(Shell &s) : shell(s), screen(newTaskScreen(*s.stores))
    {
        s.navigator().push(screen);
        untilPainted(screen->listView()->viewport());
        settle();
    }
    ~Shown()
    {
        shell.navigator().pop();
        settle();
    }
    Shell &shell;
    TaskScreen *screen;
};

// The list scrolled to `value` until the frame is on the window.
[[gnu::noinline]] double scrollTo(SwipeListView *list, int value)
{
    QElapsedTimer clock;
    clock.start();
    list->verticalScrollBar()->setValue(value);
    untilPainted(list->viewport());
    return elapsedMs(clock);
}

// One frame of scrolling: three cards further, until the frame is on the window.
void BM_ScrollFrame(benchmark::State &state)
{
    Shown shown(shell());
    SwipeListView *list = shown.screen->listView();
    QScrollBar *bar = list->verticalScrollBar();
    Timings frames;
    int value = 0;
    for (auto _ : state) {
        value = (value + 240) % std::max(1, bar->maximum());
        frames.add(scrollTo(list, value));
        state.SetIterationTime(frames.ms.back() / 1e3);
    }
    state.counters["p50_ms"] = frames.median();
    state.counters["p95_ms"] = frames.percentile(0.95);
    state.counters["max_ms"] = frames.percentile(1.0);
    note("2 scroll", "task list, scroll frame: p50 %.2f ms, p95 %.2f ms (target p95 < 16 ms)", frames.median(),
         frames.percentile(0.95));
}
BENCHMARK(BM_ScrollFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(300);

// A task ticked offline until its frame is on the window; on its own for profilers.
[[gnu::noinline]] double tickTask(TaskProvider &store, QWidget *screen, const Task &task)
{
    const QString next =
        task.status() == TaskStatus::completed ? QStringLiteral("pending") : QStringLiteral("completed");
    QElapsedTimer clock;
    clock.start();
    run([&]() -> QCoro::Task<void> { co_await store.updateTask(task.id(), next); }());
    untilPainted(screen);
    return elapsedMs(clock);
}

// The floor of a change: one row of the bare uniform view changed until its
// frame is on the window.
[[gnu::noinline]] double changeBareRow(QListView *view, int row)
{
    QElapsedTimer clock;
    clock.start();
    QAbstractItemModel *model = view->model();
    const QModelIndex index = model->index(row, 0);
    model->setData(index, index.data().toString() + QLatin1Char('.'));
    untilPainted(view->viewport());
    return elapsedMs(clock);
}

Timings bareRowChanges(Shell &s, int count)
{
    QWidget *page = bareListPage(taskTitles(s.stores->tasks()), true);
    s.navigator().push(page);
    auto *view = static_cast<QListView *>(page);
    untilPainted(view->viewport());
    settle();
    Timings changes;
    for (int i = 0; i < count; ++i)
        changes.add(changeBareRow(view, i % 8));
    s.navigator().pop();
    settle();
    return changes;
}

// One store change: a task ticked offline (its cache row written too), the
// list told, until the changed frame is on the window.
void BM_StoreChange(benchmark::State &state, bool listAlone)
{
    Shell &s = shell();
    if (listAlone)
        cutTodayPage(s);
    const Timings floor = bareRowChanges(s, int(state.max_iterations));
    Shown shown(s);
    TaskProvider &store = s.stores->tasks();
    Timings changes;
    int i = 0;
    for (auto _ : state) {
        const Task task = store.tasks().at((i++ * 37) % kShellRecords);
        changes.add(tickTask(store, shown.screen, task));
        state.SetIterationTime(changes.ms.back() / 1e3);
    }
    state.counters["p50_ms"] = changes.median();
    state.counters["p95_ms"] = changes.percentile(0.95);
    state.counters["floor_p50_ms"] = floor.median();
    noteShare("3 change", listAlone,
              "task list, a task ticked (%%.0f people, %%.0f tasks; %s): p50 %%.2f ms, p95 %%.2f ms "
              "(target <= 5 ms at 10k, <= 10 ms at 100k)\n"
              "  floor, one row of the bare uniform view changed and painted: p50 %%.2f ms",
              kShellRecords, kShellRecords, changes.median(), changes.percentile(0.95), floor.median());
}

// A turn of the event loop with nothing to do: the floor of a change that moves nothing.
[[gnu::noinline]] double idleTurn()
{
    QElapsedTimer clock;
    clock.start();
    QCoreApplication::processEvents();
    return elapsedMs(clock);
}

// The store tells of one that moves nothing, and the screen works out what it
// must; no frame follows.
[[gnu::noinline]] double emitChanged(TaskProvider &store)
{
    QElapsedTimer clock;
    clock.start();
    Q_EMIT store.changed();
    QCoreApplication::processEvents();
    return elapsedMs(clock);
}

// The list's own share of a change: the store's changed() that moves no row,
// interleaved with its floor.
void BM_StoreChangedSignal(benchmark::State &state, bool listAlone)
{
    Shell &s = shell();
    if (listAlone)
        cutTodayPage(s);
    Shown shown(s);
    Timings changes;
    Timings floor;
    for (auto _ : state) {
        floor.add(idleTurn());
        changes.add(emitChanged(s.stores->tasks()));
        state.SetIterationTime(changes.ms.back() / 1e3);
    }
    state.counters["p50_ms"] = changes.median();
    state.counters["floor_p50_ms"] = floor.median();
    noteShare("4 changed", listAlone,
              "task list, a store changed() that moves no row (%%.0f tasks; %s): p50 %%.3f ms, p95 %%.3f ms "
              "(target <= 1 ms at 100k)\n"
              "  floor, a turn of the event loop alone: p50 %%.3f ms",
              kShellRecords, changes.median(), changes.percentile(0.95), floor.median());
}

// The app's reaction first; the list's own share after, once the today page stops following.
BENCHMARK_CAPTURE(BM_StoreChange, app, false)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(60);
BENCHMARK_CAPTURE(BM_StoreChangedSignal, app, false)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK_CAPTURE(BM_StoreChange, list_alone, true)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(60);
BENCHMARK_CAPTURE(BM_StoreChangedSignal, list_alone, true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(200);

}  // namespace

int main(int argc, char **argv)
{
    Process process(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    printSummary();
    benchmark::Shutdown();
    g_shell.reset();
    return 0;
}
