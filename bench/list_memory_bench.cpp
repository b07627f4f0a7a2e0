// Memory with 10,000 people and 10,000 tasks on screen (QUILLMOSS_BENCH_ROWS
// sets another number): what the stores take once they hold the records, what
// the people list and the task list take once shown and painted side by side,
// and beside them the floor, a bare QListView of the same texts (names and
// titles) in a window of the same size, measured in the same run.
//
// Per-row figures are the heap in use (malloc's own count: freed blocks do not
// count, so the order of the steps does not colour them); the process's
// resident size is given once the lists are shown, before the floor is built,
// beside the resident size of a process of this run that shows only the bare
// views (a resident size never shrinks back, so it cannot follow in one process).
//
// The app-like stage, in a process of its own: the cache written as a sync
// pull writes it, the app's window signed in with the server out of reach,
// the shell and the Today page (which loads the stores), then the people tab
// and the task list pushed over it, each until it is idle; its resident size
// after each step beside the same floor.
#include "bench_support.h"
#include "providers/app_stores.h"
#include "providers/auth_provider.h"
#include "providers/person_provider.h"
#include "providers/task_provider.h"
#include "screens/people/person_list_screen.h"
#include "screens/shell/navigation_rail.h"
#include "screens/tasks/task_form_page.h"
#include "screens/tasks/task_screen.h"
#include "services/app_services.h"
#include "services/preferences.h"
#include "services/session.h"
#include "shell_window.h"
#include "widgets/swipe_list_view.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QHBoxLayout>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QListView>
#include <QProcess>
#include <QStringListModel>
#include <QTemporaryDir>

#include <malloc.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <unistd.h>
#include <vector>

namespace {

using bench::residentMegabytes;
using bench::run;

const QString kUser = QStringLiteral("u1");
const QSize kWindow(1280, 800);

int recordCount()
{
    bool ok = false;
    const int rows = qEnvironmentVariableIntValue("QUILLMOSS_BENCH_ROWS", &ok);
    return ok && rows > 0 ? rows : 10000;
}

QJsonObject person(int i)
{
    QJsonObject r{{"id", QStringLiteral("p%1").arg(i)},
                  {"name", QStringLiteral("联系人%1").arg(i)},
                  {"user_id", kUser},
                  {"is_active", true},
                  {"my_relation_type", i % 2 ? QStringLiteral("朋友") : QStringLiteral("同事")}};
    if (i % 3)
        r.insert("company", QStringLiteral("某某科技有限公司"));
    return r;
}

QJsonObject task(int i)
{
    static const char *const priorities[] = {"high", "medium", "low"};
    static const char *const statuses[] = {"pending", "pending", "in_progress", "completed"};
    QJsonObject t{{"id", QStringLiteral("t%1").arg(i)},
                  {"user_id", kUser},
                  {"title", QStringLiteral("任务 %1：整理季度报告并发给团队").arg(i)},
                  {"priority", priorities[i % 3]},
                  {"status", statuses[i % 4]},
                  {"is_all_day", true},
                  {"is_active", 1}};
    if (i % 2 == 0)
        t.insert("end_date", QDate(2026, 3, 10).addDays(i % 60 - 30).toString(Qt::ISODate));
    if (i % 5 == 0)
        t.insert("person_ids", QJsonArray{QStringLiteral("p%1").arg(i % 100)});
    return t;
}

// Bytes the heap hands out now (small blocks and mapped ones).
double heapBytes()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks) + double(info.hblkhd);
}

// Shown and painted once, as a first frame is.
void showAndPaint(QWidget &window)
{
    window.resize(kWindow);
    window.show();
    QCoreApplication::processEvents();
    QImage frame(window.size(), QImage::Format_ARGB32_Premultiplied);
    window.render(&frame);
    benchmark::DoNotOptimize(frame.bits());
}

// The floor: the people's names and the tasks' titles in bare uniform
// QListViews side by side, shown and painted.
void showBareViews(const QStringList &names, const QStringList &titles)
{
    QWidget window;
    auto *row = new QHBoxLayout(&window);
    for (const QStringList *texts : {&names, &titles}) {
        auto *view = new QListView(&window);
        view->setUniformItemSizes(true);
        view->setModel(new QStringListModel(*texts, view));
        row->addWidget(view);
    }
    showAndPaint(window);
}

// The heap the floor takes, the texts included.
double bareViewsBytes(AppStores &stores)
{
    const double before = heapBytes();
    QStringList names;
    for (const Person &p : stores.persons().persons())
        names << p.name();
    QStringList titles;
    for (const Task &t : stores.tasks().tasks())
        titles << t.title();
    showBareViews(names, titles);
    return heapBytes() - before;
}

constexpr const char *kFloorProcess = "QUILLMOSS_BENCH_FLOOR_PROCESS";

// In the process started for it: the bare views of the same texts, and the resident size then.
int runFloorProcess()
{
    const int records = recordCount();
    QStringList names;
    QStringList titles;
    for (int i = 0; i < records; ++i) {
        names << person(i).value(QStringLiteral("name")).toString();
        titles << task(i).value(QStringLiteral("title")).toString();
    }
    showBareViews(names, titles);
    std::printf("%.1f\n", residentMegabytes());
    return 0;
}

// What this bench printed when run again with `variable` set; "" when it did not finish.
QByteArray outputOfChild(const char *variable)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(variable), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {});
    if (!child.waitForFinished(-1))
        return {};
    return child.readAllStandardOutput();
}

// The floor's resident size, from a process of its own; 0 when it gave none.
double floorResidentMegabytes()
{
    return outputOfChild(kFloorProcess).trimmed().toDouble();
}

struct Figures {
    double personStore = 0;
    double taskStore = 0;
    double personScreen = 0;
    double taskScreen = 0;
    double floor = 0;
    double residentShown = 0;
    double residentFloor = 0;
};

Figures measure(int records)
{
    Figures f;
    QTemporaryDir dir;
    Preferences preferences(dir.filePath(QStringLiteral("preferences.json")));
    AppServices services(dir.filePath(QStringLiteral("quillmoss.db")));
    {
        QList<QJsonObject> tasks;
        for (int i = 0; i < records; ++i)
            tasks << task(i);
        services.database().cacheTasks(tasks);
    }
    AppStores stores(services, preferences, std::make_unique<AuthProvider>(preferences));
    double at = heapBytes();
    {
        QList<Person> people;
        for (int i = 0; i < records; ++i)
            people << Person(person(i));
        stores.persons().setAll(people);
    }
    f.personStore = heapBytes() - at;
    at = heapBytes();
    // Signed out, the task store reads the user's cached tasks: all of them.
    {
        const Session cacheReader(std::nullopt, kUser);
        run(stores.tasks().loadTasks());
    }
    f.taskStore = heapBytes() - at;
    if (stores.tasks().tasks().size() != records || stores.persons().persons().size() != records) {
        std::fprintf(stderr, "list_memory_bench: the stores do not hold every record\n");
        return f;
    }

    {
        QWidget window;
        auto *row = new QHBoxLayout(&window);
        at = heapBytes();
        auto *peopleScreen = new PersonListScreen(stores, &window);
        row->addWidget(peopleScreen);
        showAndPaint(window);
        f.personScreen = heapBytes() - at;
        at = heapBytes();
        auto *taskScreen = new TaskScreen(stores, &window);
        row->addWidget(taskScreen);
        showAndPaint(window);
        f.taskScreen = heapBytes() - at;
        f.residentShown = residentMegabytes();
    }
    f.floor = bareViewsBytes(stores);
    f.residentFloor = floorResidentMegabytes();
    return f;
}

void BM_TwoListsOnScreen(benchmark::State &state)
{
    const int records = recordCount();
    Figures f;
    for (auto _ : state)
        f = measure(records);
    const double perRow = 1024.0 * records;
    state.counters["rows"] = records;
    state.counters["rss_shown_mb"] = f.residentShown;
    state.counters["people_store_kb_row"] = f.personStore / perRow;
    state.counters["task_store_kb_row"] = f.taskStore / perRow;
    state.counters["people_list_kb_row"] = f.personScreen / perRow;
    state.counters["task_list_kb_row"] = f.taskScreen / perRow;
    state.counters["floor_kb_row"] = f.floor / perRow;
    state.counters["rss_floor_mb"] = f.residentFloor;
    const double mb = 1024.0 * 1024.0;
    std::printf("\n%d people and %d tasks, heap per person plus task:\n"
                "  stores %.2f KB (people %.2f, tasks %.2f); lists shown %.2f KB (people %.2f, tasks %.2f)\n"
                "  together %.2f KB, %.1f MB; floor, bare QListViews of the same texts: %.2f KB, %.1f MB; "
                "ratio %.1fx\n"
                "  resident with both lists shown: %.1f MB; floor, a process showing only the bare views: %.1f MB\n",
                records, records, (f.personStore + f.taskStore) / perRow, f.personStore / perRow, f.taskStore / perRow,
                (f.personScreen + f.taskScreen) / perRow, f.personScreen / perRow, f.taskScreen / perRow,
                (f.personStore + f.taskStore + f.personScreen + f.taskScreen) / perRow,
                (f.personStore + f.taskStore + f.personScreen + f.taskScreen) / mb, f.floor / perRow, f.floor / mb,
                (f.personStore + f.taskStore + f.personScreen + f.taskScreen) / std::max(1.0, f.floor), f.residentShown,
                f.residentFloor);
}
BENCHMARK(BM_TwoListsOnScreen)->Unit(benchmark::kMillisecond)->Iterations(1);

// --- The app-like stage ---------------------------------------------------------

constexpr const char *kAppStageProcess = "QUILLMOSS_BENCH_APP_STAGE_PROCESS";

// In the process started for it: the cache written as a pull writes it, the
// app's window signed in (offline) with the shell and the Today page, which
// loads the stores, then the people tab, then the task list pushed over it.
// Prints the resident size after each step, the peak and the heap in use.
int runAppStageProcess()
{
    applyAppTheme(*qApp);
    bench::Shell shell;
    const double shellResident = residentMegabytes();
    Q_EMIT shell.shell->rail()->destinationSelected(1);
    {
        bench::EventLoopMeter meter;
        const PersonProvider &store = shell.stores->persons();
        bench::untilSettled(meter, [&]() -> std::optional<double> {
            if (store.isLoading() || !shell.shell->findChild<PersonListScreen *>())
                return std::nullopt;
            return meter.nowMs();
        });
    }
    const double peopleResident = residentMegabytes();
    auto *tasks = new TaskScreen(*shell.stores);
    AppStores *stores = shell.stores.get();
    tasks->setEditorFactory([stores](std::optional<Task> task) { return new TaskFormPage(*stores, std::move(task)); });
    {
        bench::EventLoopMeter meter;
        const bench::LoadWatch<TaskProvider> load(shell.stores->tasks(), meter);
        const bench::PaintTimes paints(tasks->listView()->viewport(), meter);
        shell.navigator().push(tasks);
        bench::untilSettled(meter, [&] { return bench::rowsAfterLoad(load, paints, meter); });
    }
    std::printf("%.1f %.1f %.1f %.1f %.1f\n", shellResident, peopleResident, residentMegabytes(),
                bench::peakResidentMegabytes(), heapBytes() / (1024.0 * 1024.0));
    std::fflush(stdout);
    ::_exit(0);  // the teardown is not measured
}

// The stage's figures from a process of its own.
std::vector<double> appStageFigures()
{
    std::vector<double> figures;
    for (const QByteArray &word : outputOfChild(kAppStageProcess).simplified().split(' '))
        figures.push_back(word.toDouble());
    return figures.size() == 5 ? figures : std::vector<double>{};
}

void BM_AppLikeStage(benchmark::State &state)
{
    const int records = recordCount();
    std::vector<double> f;
    double floor = 0;
    for (auto _ : state) {
        f = appStageFigures();
        floor = floorResidentMegabytes();
    }
    if (f.empty()) {
        state.SkipWithError("the stage gave no figures");
        return;
    }
    state.counters["rss_shell_mb"] = f[0];
    state.counters["rss_people_mb"] = f[1];
    state.counters["rss_both_mb"] = f[2];
    state.counters["peak_mb"] = f[3];
    state.counters["heap_mb"] = f[4];
    state.counters["rss_floor_mb"] = floor;
    std::printf("\nthe app's window, %d people and %d tasks cached as a pull writes them, signed in offline:\n"
                "  resident with the shell and the Today page (stores loaded) %.1f MB; with the people list %.1f MB;\n"
                "  with the task list over it %.1f MB (target < 300 MB at 100k); peak %.1f MB; heap in use %.1f MB\n"
                "  floor, a process showing only bare views of the same texts: %.1f MB; ratio %.1fx\n",
                records, records, f[0], f[1], f[2], f[3], f[4], floor, f[2] / std::max(1.0, floor));
}
BENCHMARK(BM_AppLikeStage)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8() + "/data");
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8() + "/config");
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("QuillMoss"));
    if (qEnvironmentVariableIsSet(kFloorProcess))
        return runFloorProcess();
    if (qEnvironmentVariableIsSet(kAppStageProcess))
        return runAppStageProcess();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
