/*
 * Checks the force-directed placement of a graph of people and the building of that graph from a
 * server reply. The layout tests take start positions from a scripted random source or a fixed
 * generator, run the rounds, and compare the result with slower versions of the same sums written
 * out here: one keyed by id, to a tolerance, and one on plain arrays, to the last bit. The graph
 * tests send JSON nodes and edges through one input builder and check order, filtering, labels,
 * rejected shapes and hit testing. Scripted numbers are used up in order, so the order of draws
 * matters.
 */
#include "models/graph_layout.h"
#include "models/person_graph.h"
#include "models/relation_types.h"
#include "utils/json/exceptions.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineF>

#include <algorithm>
#include <cmath>
#include <deque>
#include <numbers>
#include <utility>
#include <vector>

namespace {

// Hands out the scripted numbers in order and records each bound asked for.
class ScriptedRandom : public LayoutRandom {
public:
    explicit ScriptedRandom(std::deque<int> values) : _values(std::move(values)) {}
    int bounded(int bound) override
    {
        // The bound is recorded before the script is consulted, so draws past its end are seen
        // too; those return 0. Scripted values are handed back as they are, not reduced to the
        // bound.
        bounds.append(bound);
        if (_values.empty())
            return 0;
        const int v = _values.front();
        _values.pop_front();
        return v;
    }
    QList<int> bounds;

private:
    std::deque<int> _values;
};

// The layout as its description reads, on a map of ids, for comparison.
QHash<QString, QPointF> referenceLayout(const QStringList &ids, QHash<QString, QPointF> p,
                                        const QList<std::pair<QString, QString>> &edges, double w, double a)
{
    const QPointF c(w / 2, a / 2);
    // Each round sums the forces from the positions at its start and moves the nodes only
    // afterwards, so no node reacts to a neighbour that has already moved in the same round.
    for (int round = 0; round < 80; ++round) {
        QHash<QString, QPointF> force;
        for (const QString &id : ids)
            force[id] = QPointF(0, 0);
        for (int i = 0; i < ids.size(); ++i) {
            for (int j = i + 1; j < ids.size(); ++j) {
                const QPointF delta = p[ids[i]] - p[ids[j]];
                // The 0.1 keeps the divisions below finite when two nodes share a spot; their
                // delta is then zero and so is the push.
                const double d = std::hypot(delta.x(), delta.y()) + 0.1;
                // Repulsion falls with the square of the distance: at d = 50 it is 2500 / 2500 =
                // 1, at d = 100 it is 0.25.
                const double f = 2500 / (d * d);
                force[ids[i]] += delta / d * f;
                force[ids[j]] -= delta / d * f;
            }
        }
        for (const auto &[from, to] : edges) {
            // An edge to an id without a position exerts no force. Without this check, p[...]
            // would insert the unknown id at the origin.
            if (!p.contains(from) || !p.contains(to))
                continue;
            const QPointF delta = p[to] - p[from];
            const double d = std::hypot(delta.x(), delta.y()) + 0.1;
            // A spring with a rest length of 100: at d = 200 it pulls with 1.5, at d = 50 the sign
            // turns and it pushes with 0.75.
            const double f = (d - 100) * 0.015;
            force[from] += delta / d * f;
            force[to] -= delta / d * f;
        }
        for (const QString &id : ids)
            force[id] += (c - p[id]) * 0.003;
        for (const QString &id : ids) {
            const QPointF f = force[id];
            const double m = std::hypot(f.x(), f.y());
            // A node without net force has no direction, and dividing by m would give NaN.
            // Otherwise it moves by the force itself, up to 8 a round: a force of 3 moves it 3, a
            // force of 20 moves it 8.
            if (m > 0)
                p[id] += f / m * std::min(m, 8.0);
        }
    }
    // The margin applies once, after the last round, so nodes may cross it while the rounds run.
    // std::clamp needs its lower bound not above its upper one, so w and a must be at least 120
    // here.
    for (const QString &id : ids)
        p[id] = QPointF(std::clamp(p[id].x(), 60.0, w - 60), std::clamp(p[id].y(), 60.0, a - 60));
    return p;
}

// The ids are fixed: u1 is me and p1 the centre. A test chooses whether the server knows them by
// putting those ids in its nodes or leaving them out.
PersonGraphInput inputOf(const QJsonArray &nodes, const QJsonArray &edges, const QString &myType = "朋友")
{
    PersonGraphInput in;
    in.reply = PersonNetwork(QJsonObject{{"nodes", nodes}, {"edges", edges}});
    in.myRelationType = myType;
    in.meId = "u1";
    in.meName = "我";
    in.personId = "p1";
    in.personName = "张三";
    return in;
}

QJsonObject node(const QString &id, const QString &name, int distance)
{
    return QJsonObject{{"id", id}, {"name", name}, {"distance", distance}};
}

// The type is a QJsonValue rather than a string, so a case can also send null.
QJsonObject edge(const QString &from, const QString &to, const QJsonValue &type = "friend")
{
    return QJsonObject{{"from", from}, {"to", to}, {"type", type}};
}

// A chain of n nodes (me, the centre, then others) and its start positions,
// drawn from a script of angles and radii that mul and add vary.
struct ChainStart {
    GraphLayoutInput in;
    QVector<QPointF> start;
};

ChainStart chainStart(int n, int mul, int add)
{
    ChainStart c;
    using R = GraphLayoutInput::Role;
    c.in.roles = {R::Me, R::Center};
    // Each later node gets one edge to an earlier one: (i * 7) % (i - 1) lies below i - 1, so no
    // edge joins a node to itself. Node 2 links to node 0, nodes 3 and 4 link to node 1.
    for (int i = 2; i < n; ++i) {
        c.in.roles.append(R::Other);
        c.in.edges.append({i, (i * 7) % (i - 1)});
    }
    std::deque<int> draws;
    // Even draws are angles below 360 and odd ones radii below 100, in the order startPositions
    // asks for them. With mul 97 and add 13 the first pair is 13 and 10. The first two nodes take
    // no draws, so the last four stay unused.
    for (int i = 0; i < 2 * n; ++i)
        draws.push_back((i * mul + add) % (i % 2 == 0 ? 360 : 100));
    ScriptedRandom random(draws);
    c.start = GraphLayout::startPositions(c.in, 1280, 520, random);
    return c;
}

}  // namespace

TEST(GraphLayoutTest, StartPositionsPutMeBelowTheCentrePersonAboveAndOthersOnTheRing)
{
    GraphLayoutInput in;
    using R = GraphLayoutInput::Role;
    in.roles = {R::Me, R::Center, R::Other, R::Other};
    // Angle 0, radius 80 + 0; angle 90, radius 80 + 99.
    ScriptedRandom random({0, 0, 90, 99});
    const QVector<QPointF> start = GraphLayout::startPositions(in, 800, 600, random);
    ASSERT_EQ(start.size(), 4);
    // The middle is (400, 300). Me goes 100 below it and the centre person 100 above, as y grows
    // downwards.
    EXPECT_EQ(start[0], QPointF(400, 400));
    EXPECT_EQ(start[1], QPointF(400, 200));
    EXPECT_NEAR(start[2].x(), 480, 1e-9);
    EXPECT_NEAR(start[2].y(), 300, 1e-9);
    // At 90 degrees the whole radius goes into y: 300 + 80 + 99 = 479. The tolerance covers the
    // rounding of sine and cosine.
    EXPECT_NEAR(start[3].x(), 400, 1e-9);
    EXPECT_NEAR(start[3].y(), 479, 1e-9);
    // The angle is drawn before the radius, once per other node.
    EXPECT_EQ(random.bounds, (QList<int>{360, 100, 360, 100}));
}

TEST(GraphLayoutTest, MatchesTheLayoutAsDescribedForThreeAndSixNodes)
{
    struct Case {
        int others;
        QList<std::pair<int, int>> edges;
    };
    const QList<Case> cases{
        {1, {{0, 1}, {1, 2}}},
        {4, {{0, 1}, {1, 2}, {1, 3}, {2, 3}, {4, 5}, {5, 1}}},
    };
    for (const Case &c : cases) {
        GraphLayoutInput in;
        using R = GraphLayoutInput::Role;
        in.roles = {R::Me, R::Center};
        for (int i = 0; i < c.others; ++i)
            in.roles.append(R::Other);
        for (const auto &e : c.edges)
            in.edges.append(e);
        // Two numbers go to each other node, so the first case uses only 10 and 5 while the
        // second, with four such nodes, uses all eight.
        ScriptedRandom random({10, 5, 200, 60, 300, 30, 45, 99});
        const QVector<QPointF> start = GraphLayout::startPositions(in, 1280, 520, random);
        const QVector<QPointF> laid = GraphLayout::relax(start, in.edges, 1280, 520);

        QStringList ids;
        QHash<QString, QPointF> p;
        for (int i = 0; i < start.size(); ++i) {
            ids << QString::number(i);
            p[QString::number(i)] = start[i];
        }
        QList<std::pair<QString, QString>> edges;
        for (const auto &[a, b] : c.edges)
            edges.append({QString::number(a), QString::number(b)});
        // The reference reaches the same forces through hypot and separate divisions, which round
        // differently, so the comparison allows 1e-6 instead of asking for equal bits.
        const QHash<QString, QPointF> expected = referenceLayout(ids, p, edges, 1280, 520);
        for (int i = 0; i < laid.size(); ++i) {
            EXPECT_NEAR(laid[i].x(), expected[QString::number(i)].x(), 1e-6) << c.others << " node " << i;
            EXPECT_NEAR(laid[i].y(), expected[QString::number(i)].y(), 1e-6) << c.others << " node " << i;
        }
        // Nothing sits on top of anything else.
        for (int i = 0; i < laid.size(); ++i)
            for (int j = i + 1; j < laid.size(); ++j)
                EXPECT_GT(QLineF(laid[i], laid[j]).length(), 30) << i << "," << j;
    }
}

// One round's repulsion as one plain loop over the pairs, row by row.
void plainRepulsion(const std::vector<double> &x, const std::vector<double> &y, std::vector<double> &gx,
                    std::vector<double> &gy)
{
    const qsizetype n = qsizetype(x.size());
    // The vectors are reused from round to round, so the forces of the last round have to be
    // cleared first.
    gx.assign(size_t(n), 0.0);
    gy.assign(size_t(n), 0.0);
    for (qsizetype i = 0; i < n; ++i) {
        // The row's own sum is gathered apart and added after the row, when gx[i] already holds
        // the pushes from earlier rows. Floating-point addition depends on order, so adding
        // straight into gx[i] could change the last bits that the tests compare.
        double sx = 0.0, sy = 0.0;
        for (qsizetype j = i + 1; j < n; ++j) {
            const double dx = x[i] - x[j];
            const double dy = y[i] - y[j];
            const double d = std::sqrt(dx * dx + dy * dy) + 0.1;
            // The cube joins two steps: 2500 / d² is the strength, and the third d turns the delta
            // into a direction.
            const double k = 2500.0 / (d * d * d);
            sx += dx * k;
            sy += dy * k;
            gx[j] -= dx * k;
            gy[j] -= dy * k;
        }
        gx[i] += sx;
        gy[i] += sy;
    }
}

// The rounds with that loop: the layout must give these figures to the last
// bit, however it spreads the work.
QVector<QPointF> plainRelax(QVector<QPointF> start, const QVector<std::pair<int, int>> &edges, double w, double h)
{
    const qsizetype n = start.size();
    std::vector<double> x(n), y(n);
    for (qsizetype i = 0; i < n; ++i) {
        x[i] = start[i].x();
        y[i] = start[i].y();
    }
    std::vector<double> gx, gy;
    for (int round = 0; round < GraphLayout::kIterations; ++round) {
        plainRepulsion(x, y, gx, gy);
        // Edge forces go on top of the finished repulsion, in list order. Another order could
        // round differently and break the exact comparison.
        for (const auto &[from, to] : edges) {
            const double dx = x[to] - x[from];
            const double dy = y[to] - y[from];
            const double d = std::sqrt(dx * dx + dy * dy) + 0.1;
            const double k = (d - 100.0) * 0.015 / d;
            gx[from] += dx * k;
            gy[from] += dy * k;
            gx[to] -= dx * k;
            gy[to] -= dy * k;
        }
        // The pull to the middle and the move can share one loop because they read only the node's
        // own position. Repulsion and edge forces, which read other nodes, are complete by now.
        for (qsizetype i = 0; i < n; ++i) {
            gx[i] += (w / 2.0 - x[i]) * 0.003;
            gy[i] += (h / 2.0 - y[i]) * 0.003;
            const double m = std::sqrt(gx[i] * gx[i] + gy[i] * gy[i]);
            if (m > 0.0) {
                // Scales the force to a move of at most 8: m = 20 gives a factor of 0.4, m = 4
                // gives 1.
                const double step = std::min(m, 8.0) / m;
                x[i] += gx[i] * step;
                y[i] += gy[i] * step;
            }
        }
    }
    QVector<QPointF> out(n);
    for (qsizetype i = 0; i < n; ++i)
        out[i] = QPointF(std::clamp(x[i], 60.0, w - 60.0), std::clamp(y[i], 60.0, h - 60.0));
    return out;
}

TEST(GraphLayoutTest, GivesThePlainPairLoopsFiguresExactly)
{
    // Sizes around multiples of four, so whole blocks and every remainder occur.
    for (int n : {4, 5, 6, 7, 8, 41}) {
        const auto [in, start] = chainStart(n, 97, 13);
        const QVector<QPointF> laid = GraphLayout::relax(start, in.edges, 1280, 520);
        const QVector<QPointF> plain = plainRelax(start, in.edges, 1280, 520);
        ASSERT_EQ(laid.size(), plain.size());
        for (qsizetype i = 0; i < laid.size(); ++i) {
            // Compared for equality, without a tolerance, so a mere reordering of the additions
            // inside relax can fail here.
            EXPECT_EQ(laid[i].x(), plain[i].x()) << n << " node " << i;
            EXPECT_EQ(laid[i].y(), plain[i].y()) << n << " node " << i;
        }
    }
}

TEST(GraphLayoutTest, EveryKernelAndEveryBandGiveThePlainPassFigures)
{
    using K = GraphLayout::Kernel;
    // Sizes on and off the blocks of four and eight; bands of every kind of edge.
    for (int n : {1, 2, 5, 8, 9, 37, 203, 1000}) {
        std::vector<double> x(n), y(n);
        // A small generator seeded from n gives the same positions on each run. The quint32
        // arithmetic wraps modulo 2^32, and the upper 24 bits divided by 2^24 give a number from 0
        // up to, but not including, 1.
        quint32 seed = 12345u + quint32(n);
        auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return double(seed >> 8) / double(1u << 24);
        };
        for (int i = 0; i < n; ++i) {
            x[i] = 1280 * next();
            y[i] = 520 * next();
        }
        // At distance zero d is 0.1 and the factor 2500 / 0.001 is large but finite. Times a delta
        // of 0 it adds nothing, where a division without the 0.1 would give NaN.
        if (n > 3)
            x[3] = x[1], y[3] = y[1];  // two nodes on one spot
        std::vector<double> wantX, wantY;
        plainRepulsion(x, y, wantX, wantY);
        // Half-open ranges of nodes. For small n some are empty or run past the end, such as {4,
        // 13} for n = 8, and the loop below skips those.
        const std::vector<std::pair<int, int>> bands{
            {0, n}, {0, n / 3}, {n / 3, n}, {n / 3, 2 * n / 3 + 1}, {n / 2, n / 2 + 9}, {n - 1, n}, {0, 1}};
        for (K kernel : {K::Plain, K::Avx2, K::Avx512, K::Best}) {
            // Filled with 7 rather than 0, so a kernel that adds to what the buffers hold, instead
            // of setting them, gives wrong figures.
            std::vector<double> gx(n, 7.0), gy(n, 7.0);
            GraphLayout::repelAll(n, x.data(), y.data(), gx.data(), gy.data(), kernel);
            for (int i = 0; i < n; ++i) {
                ASSERT_EQ(gx[i], wantX[i]) << n << " nodes, kernel " << int(kernel) << ", node " << i;
                ASSERT_EQ(gy[i], wantY[i]) << n << " nodes, kernel " << int(kernel) << ", node " << i;
            }
            for (const auto &[from, to] : bands) {
                if (from < 0 || to > n || from >= to)
                    continue;
                std::vector<double> bx(n, 7.0), by(n, 7.0);
                GraphLayout::repelRange(from, to, n, x.data(), y.data(), bx.data(), by.data(), kernel);
                // A node in the band carries the push of all n nodes, not only of those in the
                // band. That is what lets bands be worked out apart and still match the full pass.
                for (int i = from; i < to; ++i) {
                    ASSERT_EQ(bx[i], wantX[i])
                        << n << " nodes, kernel " << int(kernel) << ", band " << from << "-" << to << ", node " << i;
                    ASSERT_EQ(by[i], wantY[i])
                        << n << " nodes, kernel " << int(kernel) << ", band " << from << "-" << to << ", node " << i;
                }
                // Nothing outside the band is touched.
                for (int i = 0; i < n; ++i) {
                    // The 7.0 from above must survive here; bands written into the same arrays
                    // would otherwise overwrite one another.
                    if (i < from || i >= to) {
                        ASSERT_EQ(bx[i], 7.0) << n << " nodes, band " << from << "-" << to << ", node " << i;
                    }
                }
            }
        }
    }
}

TEST(GraphLayoutTest, GivesTheSameFiguresOnAnyNumberOfThreads)
{
    // Band edges fall on and off the blocks of eight; more threads than nodes is allowed.
    for (int n : {3, 41, 437}) {
        const auto [in, start] = chainStart(n, 89, 5);
        // The last argument is the number of workers. One worker gives the figures that the other
        // counts must repeat exactly.
        const QVector<QPointF> serial = GraphLayout::relax(start, in.edges, 1280, 520, 1);
        for (int workers : {2, 3, 8}) {
            const QVector<QPointF> spread = GraphLayout::relax(start, in.edges, 1280, 520, workers);
            ASSERT_EQ(spread.size(), serial.size());
            for (qsizetype i = 0; i < serial.size(); ++i) {
                ASSERT_EQ(spread[i].x(), serial[i].x()) << n << " nodes, " << workers << " threads, node " << i;
                ASSERT_EQ(spread[i].y(), serial[i].y()) << n << " nodes, " << workers << " threads, node " << i;
            }
        }
    }
    // Just below kParallelFrom the count must be exactly one; at the threshold only a count of at
    // least one is asked for.
    EXPECT_EQ(GraphLayout::workersFor(GraphLayout::kParallelFrom - 1), 1);
    EXPECT_GE(GraphLayout::workersFor(GraphLayout::kParallelFrom), 1);
}

TEST(GraphLayoutTest, TwoNodesStaySymmetricAroundTheMiddle)
{
    GraphLayoutInput in;
    in.roles = {GraphLayoutInput::Role::Me, GraphLayoutInput::Role::Center};
    in.edges = {{0, 1}};
    ScriptedRandom random({});
    const QVector<QPointF> laid = GraphLayout::run(in, 1000, 600, random);
    // Both nodes start on x = 500, so the forces between them and towards the middle have no x
    // part and x does not drift.
    EXPECT_DOUBLE_EQ(laid[0].x(), 500);
    EXPECT_DOUBLE_EQ(laid[1].x(), 500);
    EXPECT_NEAR(laid[0].y() - 300, 300 - laid[1].y(), 1e-9);
    EXPECT_GT(laid[0].y(), laid[1].y());
    // With only me and the centre person in the graph, no random number is drawn, so the empty
    // script is not even asked.
    EXPECT_TRUE(random.bounds.isEmpty());
}

TEST(GraphLayoutTest, AnAreaTooSmallForTheMarginsPutsNodesOnItsMidpoint)
{
    GraphLayoutInput in;
    using R = GraphLayoutInput::Role;
    in.roles = {R::Me, R::Center, R::Other};
    in.edges = {{0, 1}, {1, 2}};
    // A window 100 px wide and 150 px high: the area is 100 × 97.5.
    ScriptedRandom random({0, 0});
    // With margins of 60, x would be limited to 60 up to 40 and y to 60 up to 37.5, both reversed.
    // The midpoint takes their place: 100 / 2 = 50 and 97.5 / 2 = 48.75.
    const QVector<QPointF> laid = GraphLayout::run(in, 100, 0.65 * 150, random);
    for (const QPointF &p : laid) {
        EXPECT_DOUBLE_EQ(p.x(), 50);
        EXPECT_DOUBLE_EQ(p.y(), 48.75);
    }
    // Wide enough but too low: x is clamped as usual, y sits on the middle.
    ScriptedRandom again({0, 0});
    const QVector<QPointF> low = GraphLayout::run(in, 800, 100, again);
    for (const QPointF &p : low) {
        EXPECT_GE(p.x(), 60);
        EXPECT_LE(p.x(), 740);
        EXPECT_DOUBLE_EQ(p.y(), 50);
    }
}

TEST(GraphLayoutTest, TheSystemSourceGivesEveryNodeItsOwnStart)
{
    GraphLayoutInput in;
    in.roles = QVector<GraphLayoutInput::Role>(12, GraphLayoutInput::Role::Other);
    SystemLayoutRandom random;
    const QVector<QPointF> a = GraphLayout::startPositions(in, 800, 600, random);
    const QVector<QPointF> b = GraphLayout::startPositions(in, 800, 600, random);
    // For the two lists to be equal, all twelve angles and radii would have to be drawn again
    // alike, which is too unlikely to disturb the test.
    EXPECT_NE(a, b);
    int distinct = 0;
    // Angles and radii are whole numbers, so two nodes can land on one spot by chance. One node
    // away from the first is enough.
    for (int i = 1; i < a.size(); ++i)
        distinct += a[i] != a[0] ? 1 : 0;
    EXPECT_GT(distinct, 0);
}

TEST(PersonGraphTest, BuildsMeTheCentreAndTheServerPeople)
{
    // The reply brings its own node for u1, two edges that touch u1, and an untyped edge to p9,
    // which is not among the nodes. The node for u1 must not appear twice.
    const PersonGraph g =
        PersonGraphs::build(inputOf({node("u1", "我自己", 0), node("p1", "张三", 0), node("p2", "李四", 1)},
                                    {edge("p1", "p2"), edge("u1", "p2"), edge("p2", "u1", "colleague"),
                                     QJsonObject{{"from", "p2"}, {"to", "p9"}}}));
    ASSERT_EQ(g.nodes.size(), 3);
    EXPECT_TRUE(g.nodes[0].isMe);
    EXPECT_EQ(g.nodes[0].id, "u1");
    EXPECT_TRUE(g.nodes[1].isCenter);
    EXPECT_EQ(g.nodes[2].name, "李四");
    // The edge to me first; edges at me from the server are left out.
    ASSERT_EQ(g.edges.size(), 3);
    EXPECT_EQ(g.edges[0].type, "my_relation");
    EXPECT_EQ(g.edges[0].label, "朋友");
    EXPECT_EQ(g.edges[2].type, "other");
    // The slots run alongside the edges and hold node indexes. The edge to p9 stays in the list,
    // but its far end has no node, so that slot is -1 and must be checked before it is used as an
    // index.
    EXPECT_EQ(g.edgeSlots[2].second, -1);
}

TEST(PersonGraphTest, AMissingCentrePersonIsAddedLastAsADirectRelation)
{
    const PersonGraph g = PersonGraphs::build(inputOf({node("p2", "李四", 1)}, {}, ""));
    ASSERT_EQ(g.nodes.size(), 3);
    // The centre stands at index 1 in the test above and at index 2 here, so code has to find it
    // by isCenter and not by position.
    EXPECT_TRUE(g.nodes[2].isCenter);
    EXPECT_EQ(g.nodes[2].name, "张三");
    EXPECT_EQ(PersonGraphs::degreeText(g.nodes[2].person.value("distance")), "直接关系");
    // An empty relation type falls back to the label 联系人.
    EXPECT_EQ(g.edges[0].label, "联系人");
}

TEST(PersonGraphTest, TheFilterKeepsTheChosenKindsAndTheEdgeToMe)
{
    PersonGraphInput in =
        inputOf({node("p1", "张三", 0), node("p2", "李四", 1), node("p3", "王五", 1)},
                {edge("p1", "p2", "friend"), edge("p1", "p3", "colleague"), edge("p2", "p3", "client")});
    // The filter does not name my_relation, yet the edge to me stays. Only the colleague edge
    // goes, and the nodes remain me plus the three people.
    in.filter = {"friend", "client"};
    const PersonGraph g = PersonGraphs::build(in);
    ASSERT_EQ(g.edges.size(), 3);
    EXPECT_EQ(g.edges[1].type, "friend");
    EXPECT_EQ(g.edges[2].type, "client");
    EXPECT_EQ(g.nodes.size(), 4);
}

// Relations made in the app carry a kind's label ("朋友") as their type; the
// server's own carry the wire value. A filter of kinds keeps both.
TEST(PersonGraphTest, TheFilterKeepsAKindByItsWireValueAndByItsLabel)
{
    const QJsonArray edges{edge("p1", "p2", "friend"),    edge("p2", "p3", "朋友"),           edge("p1", "p3", "家人"),
                           edge("p2", "p4", "colleague"), edge("p3", "p4", QJsonValue::Null), edge("p1", "p4", "同事"),
                           edge("p4", "p2", "")};
    const QJsonArray nodes{node("p1", "张三", 0), node("p2", "李四", 1), node("p3", "王五", 1), node("p4", "赵六", 2)};
    // A type of no known kind (家人), a null one and an empty one all fall under other. The edge
    // keeps its type as sent, except that null reads as "other". An empty filter keeps all edges
    // in server order.
    const struct {
        QStringList filter;
        QStringList types;  // of the server edges kept
    } cases[] = {
        {{"friend"}, {"friend", "朋友"}},
        {{"colleague"}, {"colleague", "同事"}},
        {{"other"}, {"家人", "other", ""}},
        {{"friend", "colleague"}, {"friend", "朋友", "colleague", "同事"}},
        {{}, {"friend", "朋友", "家人", "colleague", "other", "同事", ""}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.filter.join(",").toStdString());
        PersonGraphInput in = inputOf(nodes, edges);
        in.filter = c.filter;
        const PersonGraph g = PersonGraphs::build(in);
        ASSERT_FALSE(g.edges.isEmpty());
        EXPECT_EQ(g.edges[0].kind, "my_relation");
        QStringList types;
        // Index 0 is the edge to me, which the filter does not touch, so the server's edges start
        // at 1.
        for (qsizetype i = 1; i < g.edges.size(); ++i) {
            types << g.edges[i].type;
            if (!c.filter.isEmpty()) {
                EXPECT_TRUE(c.filter.contains(g.edges[i].kind)) << g.edges[i].kind.toStdString();
            }
        }
        EXPECT_EQ(types, c.types);
    }
    EXPECT_EQ(relationEdgeKind("朋友"), "friend");
    EXPECT_EQ(relationEdgeKind("介绍人"), "referrer");
    EXPECT_EQ(relationEdgeKind("我的联系人"), "my_relation");
    EXPECT_EQ(relationEdgeKind("partner"), "partner");
    EXPECT_EQ(relationEdgeKind("老乡"), "other");
    // The named form tells a type that itself means other (其他) from one it does not know (老乡), for
    // which it gives nullopt; relationEdgeKind turns the unknown one into other.
    EXPECT_EQ(namedRelationEdgeKind("老乡"), std::nullopt);
    EXPECT_EQ(namedRelationEdgeKind("其他"), "other");
    EXPECT_EQ(relationEdgeKind(""), "other");
}

TEST(PersonGraphTest, RepliesOfTheWrongShapeFail)
{
    // Each reply breaks one rule: a list is missing, an id or name is a number, a distance is not
    // whole, an edge lacks its far end, a weight is text, or directed is 1 instead of a boolean.
    const QList<QJsonObject> replies{
        QJsonObject{{"nodes", QJsonArray{}}},
        QJsonObject{{"edges", QJsonArray{}}},
        QJsonObject{{"nodes", QJsonArray{QJsonObject{{"id", 3}, {"distance", 1}}}}, {"edges", QJsonArray{}}},
        QJsonObject{{"nodes", QJsonArray{QJsonObject{{"id", "p2"}, {"distance", 1.5}}}}, {"edges", QJsonArray{}}},
        QJsonObject{{"nodes", QJsonArray{QJsonObject{{"id", "p2"}, {"distance", 1}, {"name", 5}}}},
                    {"edges", QJsonArray{}}},
        QJsonObject{{"nodes", QJsonArray{}}, {"edges", QJsonArray{QJsonObject{{"from", "a"}}}}},
        QJsonObject{{"nodes", QJsonArray{}},
                    {"edges", QJsonArray{QJsonObject{{"from", "a"}, {"to", "b"}, {"weight", "x"}}}}},
        QJsonObject{{"nodes", QJsonArray{}},
                    {"edges", QJsonArray{QJsonObject{{"from", "a"}, {"to", "b"}, {"directed", 1}}}}},
    };
    for (const QJsonObject &reply : replies) {
        PersonGraphInput in = inputOf({}, {});
        // The reply is wrapped outside the expectation, so wrapping has to accept a bad shape and
        // the FormatError has to come from build.
        in.reply = PersonNetwork(reply);
        EXPECT_THROW(PersonGraphs::build(in), FormatError) << QJsonDocument(reply).toJson().constData();
    }
}

TEST(PersonGraphTest, HitTestUsesSquaresAndTheEarlierNodeWins)
{
    PersonGraph g = PersonGraphs::build(inputOf({node("p1", "张三", 0), node("p2", "李四", 1)}, {}));
    g.positions = {QPointF(100, 100), QPointF(300, 100), QPointF(120, 100)};
    // The point is 33 from node 0 and only 13 from node 2, yet node 0 wins: the first node that
    // contains the point is taken, not the nearest.
    EXPECT_EQ(PersonGraphs::hitTest(g, QPointF(133, 100)), 0);
    EXPECT_EQ(PersonGraphs::hitTest(g, QPointF(134, 100)), 2);
    // 24 from node 2 is already a miss, while the centre person below is still hit at 33.9, so
    // other people have a smaller target than me and the centre.
    EXPECT_EQ(PersonGraphs::hitTest(g, QPointF(144, 100)), -1);
    EXPECT_EQ(PersonGraphs::hitTest(g, QPointF(300, 133.9)), 1);
}

TEST(PersonGraphTest, TextsOfNodesAndEdges)
{
    EXPECT_EQ(PersonGraphs::degreeText(QJsonValue(0)), "我");
    EXPECT_EQ(PersonGraphs::degreeText(QJsonValue(3)), "3 度关系");
    EXPECT_EQ(PersonGraphs::discText("李"), "李");
    EXPECT_EQ(PersonGraphs::discText("王小明"), "王小明");
    // Three characters still fit whole, as above; of four, only the first two are kept.
    EXPECT_EQ(PersonGraphs::discText("欧阳小明"), "欧阳");
    // Code points, not halves of a surrogate pair.
    EXPECT_EQ(PersonGraphs::discText(QString::fromUtf8("😀😀😀😀")), QString::fromUtf8("😀😀"));
    // The edge's own label comes first, as in the last line. Without one, a wire value is turned
    // into its label, and a type that is already a label stays as it is.
    EXPECT_EQ(PersonGraphs::edgeText(GraphEdge{"a", "b", "referrer", "", false}), "介绍人");
    EXPECT_EQ(PersonGraphs::edgeText(GraphEdge{"a", "b", "朋友", "", false}), "朋友");
    EXPECT_EQ(PersonGraphs::edgeText(GraphEdge{"a", "b", "friend", "老同学", false}), "老同学");
}
