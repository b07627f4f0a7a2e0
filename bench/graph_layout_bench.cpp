// The relationship graph's force layout (80 rounds, all pairs) for 100, 1,000
// and 3,000 people with about twice as many relations, the layout's own choice
// of threads against one thread in the same run, and one painted frame of
// 1,000 people: into an image, and in a shown window until it is flushed,
// beside a bare window painted in the same run.
// Pinned to two cores: taskset -c 0,1 graph_layout_bench
#include "shell_window.h"

#include "app/app_theme.h"
#include "models/graph_layout.h"
#include "models/person_graph.h"
#include "screens/people/relation_graph_view.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QJsonArray>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

class SeededRandom : public LayoutRandom {
public:
    explicit SeededRandom(unsigned seed) : _engine(seed) {}
    int bounded(int bound) override { return std::uniform_int_distribution<int>(0, bound - 1)(_engine); }

private:
    std::mt19937 _engine;
};

const QStringList kTypes{"friend", "colleague", "relative", "classmate", "client", "partner", "referrer", "other"};

// A network of n people around "p0": a spanning tree plus as many random links.
QJsonObject network(int n)
{
    std::mt19937 engine(7);
    QJsonArray nodes;
    for (int i = 0; i < n; ++i) {
        nodes.append(QJsonObject{{"id", QStringLiteral("p%1").arg(i)},
                                 {"name", QStringLiteral("联系人%1").arg(i)},
                                 {"distance", i == 0 ? 0 : 1 + i % 3}});
    }
    QJsonArray edges;
    for (int i = 1; i < n; ++i) {
        const int parent = std::uniform_int_distribution<int>(0, i - 1)(engine);
        edges.append(QJsonObject{{"from", QStringLiteral("p%1").arg(parent)},
                                 {"to", QStringLiteral("p%1").arg(i)},
                                 {"type", kTypes[i % kTypes.size()]},
                                 {"directed", i % 4 == 0}});
    }
    for (int k = 0; k < n; ++k) {
        const int a = std::uniform_int_distribution<int>(0, n - 1)(engine);
        const int b = std::uniform_int_distribution<int>(0, n - 1)(engine);
        edges.append(QJsonObject{{"from", QStringLiteral("p%1").arg(a)},
                                 {"to", QStringLiteral("p%1").arg(b)},
                                 {"type", kTypes[k % kTypes.size()]}});
    }
    return QJsonObject{{"nodes", nodes}, {"edges", edges}};
}

// Every run carries the same counters, as the CSV and JSON reports need:
// the ones a run does not measure stay 0.
benchmark::UserCounters &countersOf(benchmark::State &state)
{
    for (const char *name : {"edges", "one_thread_ms", "ratio", "p95_ms", "bare_ms"})
        state.counters[name] = 0;
    return state.counters;
}

PersonGraph graphOf(int n)
{
    PersonGraphInput input;
    input.reply = PersonNetwork(network(n));
    input.myRelationType = QStringLiteral("朋友");
    input.meId = QStringLiteral("u1");
    input.meName = QStringLiteral("我");
    input.personId = QStringLiteral("p0");
    input.personName = QStringLiteral("联系人0");
    return PersonGraphs::build(input);
}

void BM_Layout(benchmark::State &state)
{
    const PersonGraph base = graphOf(int(state.range(0)));
    for (auto _ : state) {
        PersonGraph g = base;
        SeededRandom random(42);
        PersonGraphs::layOut(g, 1280, 0.65 * 800, random);
        benchmark::DoNotOptimize(g.positions.data());
    }
    countersOf(state)["edges"] = double(base.edges.size());
}
BENCHMARK(BM_Layout)->Arg(100)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond);

// The start positions layOut() takes, by slot.
QVector<QPointF> startOf(const PersonGraph &g)
{
    GraphLayoutInput roles;
    for (const GraphNode &node : g.nodes)
        roles.roles.append(node.isMe           ? GraphLayoutInput::Role::Me
                               : node.isCenter ? GraphLayoutInput::Role::Center
                                               : GraphLayoutInput::Role::Other);
    SeededRandom random(42);
    const QVector<QPointF> starts = GraphLayout::startPositions(roles, 1280, 0.65 * 800, random);
    QVector<QPointF> start(g.slotIds.size());
    for (qsizetype i = 0; i < starts.size(); ++i)
        start[g.nodeSlot[i]] = starts[i];
    return start;
}

double wallMs(const std::function<void()> &work)
{
    QElapsedTimer clock;
    clock.start();
    work();
    return double(clock.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The rounds alone, the layout's own choice of threads against one thread,
// turn about so that both see the same load; the wall time is the figure.
void BM_RelaxThreadsAgainstOne(benchmark::State &state)
{
    const int nodes = int(state.range(0));
    const PersonGraph g = graphOf(nodes);
    const QVector<QPointF> start = startOf(g);
    std::vector<double> one;
    std::vector<double> chosen;
    for (auto _ : state) {
        one.push_back(wallMs(
            [&] { benchmark::DoNotOptimize(GraphLayout::relax(start, g.edgeSlots, 1280, 0.65 * 800, 1).data()); }));
        const double ms =
            wallMs([&] { benchmark::DoNotOptimize(GraphLayout::relax(start, g.edgeSlots, 1280, 0.65 * 800).data()); });
        chosen.push_back(ms);
        state.SetIterationTime(ms / 1e3);
    }
    const double ratio = median(chosen) / std::max(1e-9, median(one));
    benchmark::UserCounters &counters = countersOf(state);
    counters["one_thread_ms"] = median(one);
    counters["ratio"] = ratio;
    char line[300];
    std::snprintf(line, sizeof line,
                  "graph layout, %d nodes: %.1f ms with up to %d threads, %.1f ms on one thread; ratio %.2fx "
                  "(target <= 60 ms and never above 1x)",
                  nodes, median(chosen), GraphLayout::workersFor(nodes), median(one), ratio);
    bench::summary()["1 layout " + std::to_string(nodes)] = line;
}
BENCHMARK(BM_RelaxThreadsAgainstOne)
    ->Arg(1000)
    ->Arg(3000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

// The rounds alone on `state.range(1)` threads at most.
void BM_Relax(benchmark::State &state)
{
    const PersonGraph g = graphOf(int(state.range(0)));
    const QVector<QPointF> start = startOf(g);
    const int workers = int(state.range(1));
    for (auto _ : state)
        benchmark::DoNotOptimize(GraphLayout::relax(start, g.edgeSlots, 1280, 0.65 * 800, workers).data());
    countersOf(state);
}
BENCHMARK(BM_Relax)
    ->ArgsProduct({{1000}, {1, 2, 4, 8}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

// One frame painted into an image, after the first (which prepares the discs).
void BM_PaintFrame(benchmark::State &state)
{
    PersonGraph g = graphOf(int(state.range(0)));
    SeededRandom random(42);
    PersonGraphs::layOut(g, 1280, 520, random);
    RelationGraphView view;
    view.resize(1280, 520);
    view.setGraph(&g);
    view.setProgress(1.0);
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    view.render(&image);
    for (auto _ : state) {
        image.fill(Qt::white);
        view.render(&image);
        benchmark::ClobberMemory();
    }
    countersOf(state);
}
BENCHMARK(BM_PaintFrame)->Arg(1000)->Unit(benchmark::kMillisecond);

// The graph screen's stage: a 1280x800 window, a bar at the top and `body`
// filling the rest, shown.
struct FrameWindow {
    QWidget window;

    explicit FrameWindow(QWidget *body)
    {
        window.resize(1280, 800);
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        auto *bar = new QWidget(&window);
        bar->setFixedHeight(130);
        column->addWidget(bar);
        body->setParent(&window);
        column->addWidget(body, 1);
    }
};

double p95Of(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[std::min(v.size() - 1, v.size() * 95 / 100)];
}

// One frame of the growing graph (labels shown, every position moved) in a
// shown window with the app's theme, until it is flushed to the window; the
// view stands below a bar as in the graph screen. The floor, turn about with
// it: a bare widget of the same size in a window of the same build, repainted
// and flushed.
void BM_PaintFrameInWindow(benchmark::State &state)
{
    PersonGraph g = graphOf(int(state.range(0)));
    SeededRandom random(42);
    const QSizeF area(1280, 800 * 0.65);
    PersonGraphs::layOut(g, area.width(), area.height(), random);
    auto *view = new RelationGraphView;
    FrameWindow graphWindow(view);
    view->setCanvasSize(area);
    view->setGraph(&g);
    view->setProgress(1.0);
    auto *plain = new QWidget;
    FrameWindow bareWindow(plain);
    graphWindow.window.show();
    bench::untilPainted(view);
    bareWindow.window.show();
    bench::untilPainted(plain);
    std::vector<double> frames;
    std::vector<double> bare;
    int step = 0;
    for (auto _ : state) {
        const double ms = wallMs([&] {
            view->setProgress(0.6 + 0.4 * ((step++ % 20) + 1) / 20.0);
            bench::untilPainted(view);
        });
        frames.push_back(ms);
        state.SetIterationTime(ms / 1e3);
        bare.push_back(wallMs([&] {
            plain->update();
            bench::untilPainted(plain);
        }));
    }
    const double p95 = p95Of(frames);
    const double bareMedian = std::max(1e-9, median(bare));
    benchmark::UserCounters &counters = countersOf(state);
    counters["p95_ms"] = p95;
    counters["bare_ms"] = median(bare);
    counters["ratio"] = median(frames) / bareMedian;
    char line[400];
    std::snprintf(line, sizeof line,
                  "graph painted frame in the window, %d nodes: %.1f ms median, %.1f ms p95 (target <= 16 ms)\n"
                  "  bare window painted: %.2f ms median, %.2f ms p95; ratio %.1fx median",
                  int(state.range(0)), median(frames), p95, median(bare), p95Of(bare), median(frames) / bareMedian);
    bench::summary()["2 frame"] = line;
    view->setGraph(nullptr);
}
BENCHMARK(BM_PaintFrameInWindow)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);

}  // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    applyAppTheme(app);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    bench::printSummary();
    benchmark::Shutdown();
    return 0;
}
