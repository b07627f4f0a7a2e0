#pragma once

#include <QList>
#include <QPointF>
#include <QVector>

#include <utility>

// Where the start positions of a layout come from. One source serves a whole
// layout; the default draws from the system's securely seeded generator.
class LayoutRandom {
public:
    virtual ~LayoutRandom() = default;
    // A whole number from 0 up to, not including, `bound`.
    virtual int bounded(int bound) = 0;
};

class SystemLayoutRandom : public LayoutRandom {
public:
    int bounded(int bound) override;
};

// A force-directed layout of nodes known by index. Nodes repel each other in
// all pairs, edges pull their ends towards a rest length of 100, a weak
// gravity keeps everything near the middle; 80 rounds, each from the
// positions at its start, each node moving at most 8 px a round.
struct GraphLayoutInput {
    // The role of each node decides its start: "me" below the middle, the
    // centre person above it, everyone else on a random ring around it.
    enum class Role { Me, Center, Other };
    QVector<Role> roles;
    // (from, to) by node index; an end of -1 has no position and the edge is passed over.
    QVector<std::pair<int, int>> edges;
};

class GraphLayout {
public:
    static constexpr int kIterations = 80;
    static constexpr double kRepulsion = 2500.0;
    static constexpr double kRestLength = 100.0;
    static constexpr double kSpring = 0.015;
    static constexpr double kGravity = 0.003;
    static constexpr double kMaxStep = 8.0;
    static constexpr double kMargin = 60.0;
    static constexpr double kStartOffset = 100.0;
    // From this many nodes on, pool threads that are free may help with the
    // repulsion, as long as they shorten the rounds.
    static constexpr qsizetype kParallelFrom = 400;
    static constexpr int kMaxWorkers = 8;

    // Start positions in the area `width` × `height`, drawing the angle, then
    // the radius, for every other node in list order.
    static QVector<QPointF> startPositions(const GraphLayoutInput &input, double width, double height,
                                           LayoutRandom &random);
    // The rounds and the final clamp into [60, size − 60]; an axis shorter
    // than 120 puts every node on its midpoint.
    static QVector<QPointF> relax(QVector<QPointF> start, const QVector<std::pair<int, int>> &edges, double width,
                                  double height);
    // The same on at most `workers` threads (1: the calling thread alone);
    // the figures do not depend on it.
    static QVector<QPointF> relax(QVector<QPointF> start, const QVector<std::pair<int, int>> &edges, double width,
                                  double height, int workers);
    // How many threads relax() may use for a graph of `nodes`.
    static int workersFor(qsizetype nodes);

    // One round's repulsion into gx, gy: of all nodes in one pass, or of the
    // nodes [from, to) alone, from the positions only, as a helper thread
    // works out its band. Both give the same figures to the bit, with any
    // kernel; one the processor lacks runs as Plain.
    enum class Kernel { Best, Avx512, Avx2, Plain };
    static void repelAll(qsizetype n, const double *x, const double *y, double *gx, double *gy,
                         Kernel kernel = Kernel::Best);
    static void repelRange(qsizetype from, qsizetype to, qsizetype n, const double *x, const double *y, double *gx,
                           double *gy, Kernel kernel = Kernel::Best);
    static QVector<QPointF> run(const GraphLayoutInput &input, double width, double height, LayoutRandom &random);
};
