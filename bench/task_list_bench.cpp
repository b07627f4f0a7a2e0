// The task list as the user meets it: pushed over the shell in the app's
// 1280×800 window, with 10,000 tasks and the 10,000 people they name in the
// stores. Each figure stops at the first frame flushed to the window: the
// screen built and shown, one scrolled frame (95th percentile), and one store
// change (a task ticked offline, its cache row written, the list told). The
// build is set against a bare QListView of the same titles, built and shown the
// same way in the same run.
#include "shell_window.h"

#include "screens/tasks/task_form_page.h"
#include "screens/tasks/task_screen.h"
#include "widgets/swipe_list_view.h"

#include <QScrollBar>

namespace {

using namespace bench;

std::unique_ptr<Shell> g_shell;

Shell &shell()
{
    if (!g_shell)
        g_shell = std::make_unique<Shell>();
    return *g_shell;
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

// One store change: a task ticked offline (its cache row written too), the
// list told, until the changed frame is on the window.
void BM_StoreChange(benchmark::State &state)
{
    Shell &s = shell();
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
    note("3 change",
         "task list, one store change (10,000 people, 10,000 tasks): p50 %.2f ms, p95 %.2f ms "
         "(target < 20 ms)",
         changes.median(), changes.percentile(0.95));
}
BENCHMARK(BM_StoreChange)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(60);

// The list's own share of a change: the store tells of one that moves
// nothing, the screen works its rows out again; no frame follows.
void BM_StoreChangedSignal(benchmark::State &state)
{
    Shell &s = shell();
    Shown shown(s);
    for (auto _ : state) {
        Q_EMIT s.stores->tasks().changed();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_StoreChangedSignal)->Unit(benchmark::kMillisecond);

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
