// The people list as the user meets it: the shell's 人脉 tab chosen in the
// app's 1280×800 window, signed in with the server out of reach, with 10,000
// people and 10,000 tasks in the cache and the stores. The tab's open stops
// once its rows are on screen and the event loop is idle, and gives the
// longest stall on the way; one scrolled frame (95th percentile) and one store
// change (a shown person renamed, a person added in front) stop at the first
// frame flushed to the window. Each figure is printed
// beside its floor, a bare QListView of the same names with rows of one
// height (it measures one row), shown as a tab of the same shell in the same
// run; the build is also set beside a bare QListView that measures every row.
#include "shell_window.h"

#include "screens/people/person_list_screen.h"
#include "screens/shell/navigation_rail.h"
#include "widgets/swipe_list_view.h"

#include <QScrollBar>

namespace {

using namespace bench;

constexpr int kPeopleTab = 1;
constexpr int kBareTab = 2;
constexpr int kRestTab = 3;
// Not a tab of the rail: chosen by the bench alone.
constexpr int kUniformTab = 4;

std::unique_ptr<Shell> g_shell;

Shell &shell()
{
    if (!g_shell) {
        // The people tab as the app builds it; the bare view and an empty page stand in for two others.
        g_shell = std::make_unique<Shell>([](int tab) -> QWidget * {
            if (tab == kBareTab || tab == kUniformTab) {
                QStringList names;
                names.reserve(g_shell->stores->persons().persons().size());
                for (const Person &person : g_shell->stores->persons().persons())
                    names.append(person.name());
                return bareListPage(names, tab == kUniformTab);
            }
            if (tab == kRestTab || tab == 0)
                return new QWidget;
            return nullptr;
        });
    }
    return *g_shell;
}

void choose(Shell &s, int tab)
{
    Q_EMIT s.shell->rail()->destinationSelected(tab);
}

double elapsedMs(const QElapsedTimer &clock)
{
    return double(clock.nsecsElapsed()) / 1e6;
}

QWidget *listViewport(QWidget *page)
{
    if (auto *screen = qobject_cast<PersonListScreen *>(page))
        return screen->listArea()->viewport();
    return static_cast<QListView *>(page)->viewport();
}

// From an empty tab to the page until its rows are on the window and the
// event loop is idle, any load the page starts included.
std::pair<double, Settled> openTab(Shell &s, int tab)
{
    choose(s, kRestTab);
    settleIdle();
    EventLoopMeter meter;
    choose(s, tab);
    const PaintTimes paints(listViewport(s.shell->currentPage()), meter);
    const PersonProvider &store = s.stores->persons();
    const Settled settled = untilSettled(meter, [&]() -> std::optional<double> {
        if (!paints.count() || store.isLoading())
            return std::nullopt;
        return paints.firstMs();
    });
    return {paints.firstMs(), settled};
}

void BM_OpenToSettled(benchmark::State &state)
{
    Shell &s = shell();
    OpenTimings ours;
    OpenTimings bare;
    OpenTimings uniform;
    for (auto _ : state) {
        const auto [bareFirst, bareSettled] = openTab(s, kBareTab);
        bare.add(bareFirst, bareSettled);
        const auto [uniformFirst, uniformSettled] = openTab(s, kUniformTab);
        uniform.add(uniformFirst, uniformSettled);
        const auto [first, settled] = openTab(s, kPeopleTab);
        ours.add(first, settled);
        state.SetIterationTime(settled.settledMs / 1e3);
        if (settled.timedOut)
            state.SkipWithError("the people list did not settle");
    }
    choose(s, kRestTab);
    settle();
    noteOpen(state, "people list", ours, bare, uniform);
}
BENCHMARK(BM_OpenToSettled)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// A tab on show: the people list, or the floor (the bare view of uniform rows).
struct Shown {
    Shown(Shell &s, int tab) : shell(s)
    {
        choose(s, tab);
        QWidget *page = s.shell->currentPage();
        if (auto *people = qobject_cast<PersonListScreen *>(page)) {
            screen = people;
            list = people->listArea();
        } else {
            list = static_cast<QListView *>(page);
        }
        untilPainted(list->viewport());
        settle();
    }
    ~Shown()
    {
        choose(shell, kRestTab);
        settle();
    }
    Shell &shell;
    PersonListScreen *screen = nullptr;
    QListView *list = nullptr;
};

// Three rows further per frame, wrapping at the end, until the frame is on the window.
Timings scrollFrames(QListView *list, int frames)
{
    QScrollBar *bar = list->verticalScrollBar();
    Timings taken;
    int value = 0;
    for (int i = 0; i < frames; ++i) {
        QElapsedTimer clock;
        clock.start();
        value = (value + 3 * 64) % std::max(1, bar->maximum());
        bar->setValue(value);
        untilPainted(list->viewport());
        taken.add(elapsedMs(clock));
    }
    return taken;
}

void BM_ScrollFrame(benchmark::State &state)
{
    constexpr int kFrames = 300;
    Timings ours;
    for (auto _ : state) {
        Shown shown(shell(), kPeopleTab);
        ours = scrollFrames(shown.list, kFrames);
        state.SetIterationTime(ours.median() / 1e3);
    }
    Shown floorShown(shell(), kUniformTab);
    const Timings floor = scrollFrames(floorShown.list, kFrames);
    state.counters["p50_ms"] = ours.median();
    state.counters["p95_ms"] = ours.percentile(0.95);
    state.counters["floor_p50_ms"] = floor.median();
    state.counters["floor_p95_ms"] = floor.percentile(0.95);
    note("2 scroll",
         "people list, scroll frame: p50 %.2f ms, p95 %.2f ms (target p95 < 16 ms)\n"
         "  floor, bare QListView of uniform rows: p50 %.2f ms, p95 %.2f ms",
         ours.median(), ours.percentile(0.95), floor.median(), floor.percentile(0.95));
}
BENCHMARK(BM_ScrollFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// The first person row on screen.
int firstPersonRow(const QListView *list)
{
    for (int row = 0; row < list->model()->rowCount(); ++row) {
        if (list->model()->flags(list->model()->index(row, 0)) & Qt::ItemIsEnabled)
            return row;
    }
    return -1;
}

// The store handed `records` (or `added` put in front) until the list's frame is on the window.
[[gnu::noinline]] double changeStore(PersonProvider &store, QWidget *viewport, const QList<Person> &records,
                                     const Person *added)
{
    QElapsedTimer clock;
    clock.start();
    if (added)
        store.upsertPersons({*added});
    else
        store.setAll(records);
    untilPainted(viewport);
    return elapsedMs(clock);
}

// The same change in the bare view of uniform rows: a name set anew, or a name put in front.
[[gnu::noinline]] double changeBare(QListView *bare, int row, const QString &name, bool insert)
{
    QAbstractItemModel *model = bare->model();
    QElapsedTimer clock;
    clock.start();
    if (insert) {
        model->insertRows(0, 1);
        row = 0;
    }
    model->setData(model->index(row, 0), name);
    untilPainted(bare->viewport());
    return elapsedMs(clock);
}

// One store change until the changed frame is on the window: the first shown
// person renamed (the whole list handed over again, as a reload does), or a
// person of the first group added in front.
Timings changePeople(benchmark::State &state, bool insert)
{
    Shell &s = shell();
    Shown shown(s, kPeopleTab);
    PersonProvider &store = s.stores->persons();
    const QList<Person> before = store.persons();
    QList<QJsonObject> records;
    records.reserve(before.size());
    for (const Person &person : before)
        records.append(person.toJson());
    const QString firstName =
        shown.list->model()->index(firstPersonRow(shown.list), 0).data(Qt::DisplayRole).toString();
    qsizetype renamed = -1;
    for (qsizetype i = 0; i < records.size() && renamed < 0; ++i) {
        if (records[i].value("name").toString() == firstName)
            renamed = i;
    }
    const QString firstGroup = shown.list->model()->index(0, 0).data(Qt::DisplayRole).toString();
    Timings changes;
    int n = 0;
    for (auto _ : state) {
        ++n;
        QJsonObject added;
        if (insert) {
            added = shellPerson(kShellRecords + n);
            added.insert("my_relation_type", firstGroup);
        } else {
            records[renamed].insert("name", QStringLiteral("改名%1").arg(n));
        }
        // The records as the screens hand them over, made before the clock starts.
        QList<Person> people;
        for (const QJsonObject &record : std::as_const(records))
            people.append(Person(record));
        const Person addedPerson(added);
        changes.add(changeStore(store, shown.list->viewport(), people, insert ? &addedPerson : nullptr));
        state.SetIterationTime(changes.ms.back() / 1e3);
    }
    state.counters["rows"] = double(store.persons().size());
    store.setAll(before);
    settle();
    return changes;
}

// The floor of the same changes, as many of them, in the bare view of uniform rows.
Timings changeFloor(bool insert, size_t count)
{
    Shown shown(shell(), kUniformTab);
    Timings changes;
    for (size_t n = 1; n <= count; ++n)
        changes.add(changeBare(shown.list, 0, QStringLiteral("改名%1").arg(n), insert));
    return changes;
}

void storeChange(benchmark::State &state, bool insert)
{
    const Timings ours = changePeople(state, insert);
    const Timings floor = changeFloor(insert, ours.ms.size());
    state.counters["p50_ms"] = ours.median();
    state.counters["p95_ms"] = ours.percentile(0.95);
    state.counters["floor_p50_ms"] = floor.median();
    state.counters["floor_p95_ms"] = floor.percentile(0.95);
    note(insert ? "4 insert" : "3 rename",
         insert ? "people list, one store change (a person added in front): p50 %.2f ms, p95 %.2f ms (target < 20 ms)\n"
                  "  floor, a name put in front of a bare QListView of uniform rows: p50 %.2f ms, p95 %.2f ms"
                : "people list, one store change (a shown person renamed): p50 %.2f ms, p95 %.2f ms (target < 20 ms)\n"
                  "  floor, a name set anew in a bare QListView of uniform rows: p50 %.2f ms, p95 %.2f ms",
         ours.median(), ours.percentile(0.95), floor.median(), floor.percentile(0.95));
}

void BM_StoreChangeRename(benchmark::State &state)
{
    storeChange(state, false);
}
BENCHMARK(BM_StoreChangeRename)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_StoreChangeInsert(benchmark::State &state)
{
    storeChange(state, true);
}
BENCHMARK(BM_StoreChangeInsert)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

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
