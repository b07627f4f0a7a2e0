// The people list with 10,000 people in the store: the screen built and its
// first frame painted, one scrolled frame (95th percentile over the run), and
// one store change (a renamed person, a person added in front) until the list
// has painted it.
#include "bench_support.h"
#include "providers/app_stores.h"
#include "providers/auth_provider.h"
#include "providers/person_provider.h"
#include "screens/person_list_screen.h"
#include "services/preferences.h"
#include "widgets/swipe_list_view.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonObject>
#include <QScrollBar>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using bench::residentMegabytes;

constexpr int kPeople = 10000;
const QSize kWindow(1000, 700);

QJsonObject personAt(int i)
{
    static const char *const relations[] = {"朋友", "客户", "同事", "", "家人", "合作伙伴"};
    QJsonObject r{{"id", QStringLiteral("p%1").arg(i)},
                  {"name", QStringLiteral("联系人%1").arg(i)},
                  {"user_id", "u1"},
                  {"is_active", true},
                  {"my_relation_type", QString::fromUtf8(relations[i % 6])}};
    if (i % 3)
        r.insert("company", QStringLiteral("某某科技有限公司"));
    if (i % 4 == 0)
        r.insert("title", QStringLiteral("经理"));
    if (i % 5 == 0)
        r.insert("relation_count", i % 17);
    return r;
}

const QList<QJsonObject> &people()
{
    static const QList<QJsonObject> all = [] {
        QList<QJsonObject> out;
        out.reserve(kPeople);
        for (int i = 0; i < kPeople; ++i)
            out.append(personAt(i));
        return out;
    }();
    return all;
}

// Signed out: the screen loads nothing and shows what the store holds.
struct Fixture {
    QTemporaryDir dir;
    Preferences preferences{dir.filePath(QStringLiteral("prefs.json"))};
    std::unique_ptr<AppStores> stores;

    Fixture()
    {
        stores = std::make_unique<AppStores>(preferences, std::make_unique<AuthProvider>(preferences));
        stores->persons().setAll(people());
    }
};

std::unique_ptr<Fixture> g_fixture;

Fixture &fixture()
{
    if (!g_fixture)
        g_fixture = std::make_unique<Fixture>();
    return *g_fixture;
}

// Lays out and paints the whole screen once, as its first frame.
void paint(QWidget *widget, QImage &frame)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    widget->render(&frame);
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto at = std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5));
    return values[at];
}

// The screen on show with its first frame painted.
struct Shown {
    PersonListScreen screen;
    QImage frame{kWindow, QImage::Format_ARGB32_Premultiplied};
    SwipeListView *list = nullptr;
    QImage viewport;

    explicit Shown(AppStores &stores) : screen(stores)
    {
        screen.resize(kWindow);
        screen.show();
        paint(&screen, frame);
        list = screen.listArea();
        viewport = QImage(list->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    }
};

void BM_BuildAndFirstPaint(benchmark::State &state)
{
    Fixture &f = fixture();
    QImage frame(kWindow, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        auto screen = std::make_unique<PersonListScreen>(*f.stores);
        screen->resize(kWindow);
        screen->show();
        paint(screen.get(), frame);
        benchmark::DoNotOptimize(frame.bits());
    }
    state.counters["rows"] = double(f.stores->persons().persons().size());
    state.counters["rss_MB"] = residentMegabytes();
}
BENCHMARK(BM_BuildAndFirstPaint)->Unit(benchmark::kMillisecond);

// Three rows further per frame, wrapping at the end; p95_ms is the 95th
// percentile of the frames of the whole run.
void BM_ScrollFrame(benchmark::State &state)
{
    Shown shown(*fixture().stores);
    SwipeListView *list = shown.list;
    QScrollBar *bar = list->verticalScrollBar();
    QImage &viewport = shown.viewport;
    std::vector<double> frames;
    int value = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        value = (value + 3 * 64) % std::max(1, bar->maximum());
        bar->setValue(value);
        list->viewport()->render(&viewport);
        benchmark::DoNotOptimize(viewport.bits());
        frames.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    state.counters["p95_ms"] = percentile(frames, 0.95);
    state.counters["max_ms"] = percentile(frames, 1.0);
}
BENCHMARK(BM_ScrollFrame)->Unit(benchmark::kMicrosecond);

// One store change and the list's next frame.
void storeChange(benchmark::State &state, bool insert)
{
    Fixture &f = fixture();
    Shown shown(*f.stores);
    SwipeListView *list = shown.list;
    QImage &viewport = shown.viewport;
    PersonProvider &store = f.stores->persons();
    int n = 0;
    for (auto _ : state) {
        ++n;
        if (insert) {
            QJsonObject added = personAt(kPeople + n);
            store.upsertPersons({added});
        } else {
            state.PauseTiming();
            QList<QJsonObject> renamed = people();
            renamed[kPeople / 2].insert("name", QStringLiteral("改名%1").arg(n));
            state.ResumeTiming();
            store.setAll(renamed);
        }
        paint(list->viewport(), viewport);
        benchmark::DoNotOptimize(viewport.bits());
    }
    state.counters["rows"] = double(store.persons().size());
    store.setAll(people());
}

void BM_StoreChangeRename(benchmark::State &state)
{
    storeChange(state, false);
}
BENCHMARK(BM_StoreChangeRename)->Unit(benchmark::kMillisecond);

void BM_StoreChangeInsert(benchmark::State &state)
{
    storeChange(state, true);
}
BENCHMARK(BM_StoreChangeInsert)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_fixture.reset();
    return 0;
}
