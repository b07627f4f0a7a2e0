// The relationship graph's force layout (80 rounds, all pairs) for 100, 1,000
// and 3,000 people with about twice as many relations, and one painted frame
// of 1,000 people offscreen.
#include "utils/graph_layout.h"
#include "utils/person_graph.h"
#include "widgets/relation_graph_view.h"
#include "widgets/theme/theme.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QJsonArray>
#include <QPainter>

#include <random>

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

PersonGraph graphOf(int n)
{
    PersonGraphInput input;
    input.reply = network(n);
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
    state.counters["edges"] = double(base.edges.size());
}
BENCHMARK(BM_Layout)->Arg(100)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond);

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
    // The first frame prepares the discs; frames after it are what the animation costs.
    view.render(&image);
    for (auto _ : state) {
        image.fill(Qt::white);
        view.render(&image);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PaintFrame)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    theme::apply(app);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
