// The task list as the user meets it: pushed over the shell in the app's
// 1280×800 window, signed in with the server out of reach, with 10,000 tasks
// and the 10,000 people they name in the cache and the stores
// (QUILLMOSS_BENCH_ROWS sets another count). The open stops once the rows are
// on screen and the event loop is idle, the reload the open starts included,
// and gives the longest stall of the loop on the way; the first open of the
// run is the cold one (the list's index read ahead by the today page once the
// stores had loaded, as in the app). A scrolled frame and a task ticked on
// screen stop at the first frame flushed to the window; a tick through the
// screen also goes on to the reload it starts. Each figure is printed beside
// its floor from the same run: the open beside a bare QListView of uniform
// rows of the same titles, built and shown the same way (and beside one that
// measures every row, a yardstick only); a tick beside one row of that bare
// view changed and painted; a change that moves nothing beside a turn of the
// event loop.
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
               double e = 0, double f = 0)
{
    char line[600];
    std::snprintf(line, sizeof line, format,
                  listAlone ? "the list alone, the today page not following" : "the app, the today page following too");
    note(name + (listAlone ? " b" : " a"), line, a, b, c, d, e, f);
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

// The bare view pushed over the shell until its rows are on the window and the loop is idle.
[[gnu::noinline]] std::pair<double, Settled> showBareList(Shell &s, const QStringList &titles, bool uniform)
{
    EventLoopMeter meter;
    QWidget *page = bareListPage(titles, uniform);
    const PaintTimes paints(static_cast<QListView *>(page)->viewport(), meter);
    s.navigator().push(page);
    const Settled settled = untilSettled(meter, [&]() -> std::optional<double> {
        return paints.count() ? std::optional<double>(paints.firstMs()) : std::nullopt;
    });
    return {paints.firstMs(), settled};
}

// The task list pushed over the shell, as the today page opens it, until the
// reload it starts has put its rows on the window and the loop is idle.
[[gnu::noinline]] std::pair<double, Settled> showTaskList(Shell &s, TaskScreen *&screen)
{
    EventLoopMeter meter;
    const LoadWatch<TaskProvider> load(s.stores->tasks(), meter);
    screen = newTaskScreen(*s.stores);
    const PaintTimes paints(screen->listView()->viewport(), meter);
    s.navigator().push(screen);
    const Settled settled = untilSettled(meter, [&] { return rowsAfterLoad(load, paints, meter); });
    return {paints.firstMs(), settled};
}

// The screen against the bare views, opened the same way; the pages go again
// outside the timing.
void BM_OpenToSettled(benchmark::State &state)
{
    Shell &s = shell();
    const QStringList titles = taskTitles(s.stores->tasks());
    OpenTimings ours;
    OpenTimings bare;
    OpenTimings uniform;
    for (auto _ : state) {
        const auto [bareFirst, bareSettled] = showBareList(s, titles, false);
        bare.add(bareFirst, bareSettled);
        s.navigator().pop();
        settleIdle();
        const auto [uniformFirst, uniformSettled] = showBareList(s, titles, true);
        uniform.add(uniformFirst, uniformSettled);
        s.navigator().pop();
        settleIdle();

        TaskScreen *screen = nullptr;
        const auto [first, settled] = showTaskList(s, screen);
        ours.add(first, settled);
        state.SetIterationTime(settled.settledMs / 1e3);
        if (settled.timedOut || screen->listView()->model()->rowCount() != kShellRecords)
            state.SkipWithError("the list did not settle with every task");
        s.navigator().pop();
        settleIdle();
    }
    noteOpen(state, "task list", ours, bare, uniform);
}
BENCHMARK(BM_OpenToSettled)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The screen on show over the shell, its open's reload over.
struct Shown {
    explicit Shown(Shell &s) : shell(s) { showTaskList(s, screen); }
    ~Shown()
    {
        shell.navigator().pop();
        settle();
    }
    Shell &shell;
    TaskScreen *screen = nullptr;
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

// The `n`th of the first rows wholly on screen (of six at most). A tick
// completes or reopens its task; a recurring one asks the server for its next
// occurrence first, which offline fails and leaves the same.
Task shownTaskToTick(TaskScreen *screen, int n)
{
    const QList<Task> shown = screen->shownTasks();
    QList<Task> candidates;
    for (const Task &task : shown) {
        if (candidates.size() == 6)
            break;
        const QRect tick = screen->tickRectFor(task.id());
        if (!tick.isEmpty() && screen->listView()->viewport()->rect().contains(tick))
            candidates.append(task);
    }
    if (candidates.isEmpty()) {
        std::fprintf(stderr, "task list bench: no task to tick on screen\n");
        std::exit(1);
    }
    return candidates.at(n % candidates.size());
}

// A task ticked offline until the frame that shows it is on the window; on
// its own for profilers. The frame counts from the store's word of the change:
// the update waits for its request, and the loop may paint meanwhile.
[[gnu::noinline]] double tickTask(TaskProvider &store, QWidget *viewport, const Task &task)
{
    const QString next =
        task.status() == TaskStatus::completed ? QStringLiteral("pending") : QStringLiteral("completed");
    EventLoopMeter meter;
    const PaintTimes paints(viewport, meter);
    std::optional<double> replacedMs;
    const QMetaObject::Connection told = QObject::connect(&store, &TaskProvider::tasksReplaced, &store, [&] {
        if (!replacedMs)
            replacedMs = meter.nowMs();
    });
    bool done = false;
    auto ticking = [&]() -> QCoro::Task<void> {
        co_await store.updateTask(task.id(), next);
        done = true;
    }();
    std::optional<double> frameMs;
    while (!done || !(frameMs = replacedMs ? paints.firstAfter(*replacedMs) : std::nullopt)) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (meter.nowMs() > 20000) {
            std::fprintf(stderr, "task list bench: the tick painted no frame\n");
            break;
        }
    }
    QObject::disconnect(told);
    return frameMs.value_or(meter.nowMs());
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

// One store change: a task on screen ticked offline (its cache row written
// too), the list told, until the changed frame is on the window. The first
// tick comes after a load, as the first after a list's open does.
void BM_StoreChange(benchmark::State &state, bool listAlone)
{
    Shell &s = shell();
    if (listAlone)
        cutTodayPage(s);
    const Timings floor = bareRowChanges(s, int(state.max_iterations));
    Shown shown(s);
    TaskProvider &store = s.stores->tasks();
    QWidget *viewport = shown.screen->listView()->viewport();
    Timings changes;
    int i = 0;
    for (auto _ : state) {
        const Task task = shownTaskToTick(shown.screen, i++);
        changes.add(tickTask(store, viewport, task));
        state.SetIterationTime(changes.ms.back() / 1e3);
    }
    state.counters["first_ms"] = changes.first();
    state.counters["p50_ms"] = changes.median();
    state.counters["p95_ms"] = changes.percentile(0.95);
    state.counters["floor_p50_ms"] = floor.median();
    noteShare("3 change", listAlone,
              "task list, a task on screen ticked (%%.0f people, %%.0f tasks; %s): first after a load %%.2f ms, "
              "p50 %%.2f ms, p95 %%.2f ms (target p95 <= 10 ms at 100k, the first included)\n"
              "  floor, one row of the bare uniform view changed and painted: p50 %%.2f ms",
              kShellRecords, kShellRecords, changes.first(), changes.median(), changes.percentile(0.95),
              floor.median());
}

// A task on screen ticked as its tick box does it (the screen completes it,
// then reloads the store): until the changed frame, and until the reload has
// put its rows on the window and the loop is idle.
void BM_TickThroughScreen(benchmark::State &state)
{
    Shell &s = shell();
    Shown shown(s);
    Timings frames;
    Timings settledTimes;
    Timings gaps;
    int i = 0;
    for (auto _ : state) {
        const Task task = shownTaskToTick(shown.screen, i++);
        EventLoopMeter meter;
        const LoadWatch<TaskProvider> load(s.stores->tasks(), meter);
        const PaintTimes paints(shown.screen->listView()->viewport(), meter);
        std::optional<double> replacedMs;
        const QMetaObject::Connection told =
            QObject::connect(&s.stores->tasks(), &TaskProvider::tasksReplaced, &s.stores->tasks(), [&] {
                if (!replacedMs)
                    replacedMs = meter.nowMs();
            });
        auto ticking = shown.screen->_completeTask(task);
        // The update raises the store's loading flag too; the reload is the second.
        const Settled settled = untilSettled(meter, [&] { return rowsAfterLoad(load, paints, meter, 2); });
        QObject::disconnect(told);
        frames.add(replacedMs ? paints.firstAfter(*replacedMs).value_or(settled.readyMs) : settled.readyMs);
        settledTimes.add(settled.settledMs);
        gaps.add(settled.longestGapMs);
        state.SetIterationTime(settled.settledMs / 1e3);
        if (settled.timedOut)
            state.SkipWithError("the tick's reload did not settle");
    }
    state.counters["frame_p95_ms"] = frames.percentile(0.95);
    state.counters["settled_p50_ms"] = settledTimes.median();
    state.counters["gap_p50_ms"] = gaps.median();
    note("3 change c",
         "task list, a task on screen ticked through its tick box (the reload it starts included): changed frame "
         "p50 %.2f ms, p95 %.2f ms; settled p50 %.1f ms; longest stall p50 %.1f ms, max %.1f ms (target <= 50 ms)",
         frames.median(), frames.percentile(0.95), settledTimes.median(), gaps.median(), gaps.percentile(1.0));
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

// The reload a list's open starts, with the list on show: the same tasks read
// again, until the rows are on the window and the loop is idle.
[[gnu::noinline]] Settled reloadShown(Shell &s, TaskScreen *screen)
{
    EventLoopMeter meter;
    const LoadWatch<TaskProvider> load(s.stores->tasks(), meter);
    const PaintTimes paints(screen->listView()->viewport(), meter);
    screen->_loadTasks();
    return untilSettled(meter, [&] { return rowsAfterLoad(load, paints, meter); });
}

// Changes that move nothing: the store's changed() that moves no row,
// interleaved with its floor, and the reload that reads the same list again.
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
    Timings reloads;
    Timings gaps;
    for (int i = 0; i < 3; ++i) {
        const Settled settled = reloadShown(s, shown.screen);
        reloads.add(settled.settledMs);
        gaps.add(settled.longestGapMs);
    }
    state.counters["p50_ms"] = changes.median();
    state.counters["floor_p50_ms"] = floor.median();
    state.counters["reload_ms"] = reloads.median();
    state.counters["reload_gap_ms"] = gaps.median();
    noteShare("4 changed", listAlone,
              "task list, a store changed() that moves no row (%%.0f tasks; %s): p50 %%.3f ms, p95 %%.3f ms "
              "(target <= 1 ms at 100k)\n"
              "  floor, a turn of the event loop alone: p50 %%.3f ms\n"
              "  the reload a list's open starts, the same tasks read again: settled %%.1f ms, longest stall "
              "%%.1f ms (target <= 50 ms)",
              kShellRecords, changes.median(), changes.percentile(0.95), floor.median(), reloads.median(),
              gaps.median());
}

// The app's reaction first; the list's own share after, once the today page stops following.
BENCHMARK_CAPTURE(BM_StoreChange, app, false)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(60);
BENCHMARK(BM_TickThroughScreen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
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
