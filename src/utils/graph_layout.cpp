#include "utils/graph_layout.h"

#include <QRandomGenerator>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include <QThread>

#include <algorithm>
#include <barrier>
#include <cmath>
#include <numbers>
#include <system_error>
#include <thread>
#include <vector>

int SystemLayoutRandom::bounded(int bound)
{
    return int(QRandomGenerator::global()->bounded(quint32(std::max(1, bound))));
}

QVector<QPointF> GraphLayout::startPositions(const GraphLayoutInput &input, double width, double height,
                                             LayoutRandom &random)
{
    const QPointF c(width / 2.0, height / 2.0);
    QVector<QPointF> out;
    out.reserve(input.roles.size());
    for (GraphLayoutInput::Role role : input.roles) {
        switch (role) {
        case GraphLayoutInput::Role::Me:
            out.append(c + QPointF(0, kStartOffset));
            break;
        case GraphLayoutInput::Role::Center:
            out.append(c - QPointF(0, kStartOffset));
            break;
        case GraphLayoutInput::Role::Other: {
            const int degrees = random.bounded(360);
            const int radius = 80 + random.bounded(100);
            const double theta = degrees * std::numbers::pi / 180.0;
            out.append(c + radius * QPointF(std::cos(theta), std::sin(theta)));
            break;
        }
        }
    }
    return out;
}

namespace {

double clampAxis(double v, double size, double margin)
{
    if (size - margin < margin)
        return size / 2.0;
    return std::clamp(v, margin, size - margin);
}

// The repulsion of rows [from, n): each row i pushes itself away from every
// j > i, summing its own force over j in order and handing each j its share.
void repelRows(qsizetype from, qsizetype n, const double *x, const double *y, double *gx, double *gy)
{
    for (qsizetype i = from; i < n; ++i) {
        const double xi = x[i];
        const double yi = y[i];
        double sx = 0.0;
        double sy = 0.0;
        for (qsizetype j = i + 1; j < n; ++j) {
            const double dx = xi - x[j];
            const double dy = yi - y[j];
            const double d = std::sqrt(dx * dx + dy * dy) + 0.1;
            // δ / d · 2500 / d²
            const double k = GraphLayout::kRepulsion / (d * d * d);
            const double ax = dx * k;
            const double ay = dy * k;
            sx += ax;
            sy += ay;
            gx[j] -= ax;
            gy[j] -= ay;
        }
        gx[i] += sx;
        gy[i] += sy;
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
// g++ 12 warns about the undefined source inside the header's square root.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
// The same sums, eight rows at a time in the lanes of one register. Every
// lane adds its terms in the order repelRows does and every column takes its
// shares row by row, so the figures are the same to the last bit; only the
// square roots and divisions of eight rows run together.
__attribute__((target("avx512f"))) void repelRowsByEight(qsizetype n, const double *x, const double *y, double *gx,
                                                         double *gy)
{
    qsizetype i = 0;
    for (; i + 8 <= n; i += 8) {
        double sx[8] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
        double sy[8] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
        // The pairs inside the block first: they come first in each row.
        for (int a = 0; a < 8; ++a) {
            for (int b = a + 1; b < 8; ++b) {
                const double dx = x[i + a] - x[i + b];
                const double dy = y[i + a] - y[i + b];
                const double d = std::sqrt(dx * dx + dy * dy) + 0.1;
                const double k = GraphLayout::kRepulsion / (d * d * d);
                const double ax = dx * k;
                const double ay = dy * k;
                sx[a] += ax;
                sy[a] += ay;
                gx[i + b] -= ax;
                gy[i + b] -= ay;
            }
        }
        const __m512d xi = _mm512_loadu_pd(x + i);
        const __m512d yi = _mm512_loadu_pd(y + i);
        const __m512d repulsion = _mm512_set1_pd(GraphLayout::kRepulsion);
        const __m512d soft = _mm512_set1_pd(0.1);
        __m512d accX = _mm512_loadu_pd(sx);
        __m512d accY = _mm512_loadu_pd(sy);
        alignas(64) double ax[8];
        alignas(64) double ay[8];
        for (qsizetype j = i + 8; j < n; ++j) {
            const __m512d dx = _mm512_sub_pd(xi, _mm512_set1_pd(x[j]));
            const __m512d dy = _mm512_sub_pd(yi, _mm512_set1_pd(y[j]));
            const __m512d d =
                _mm512_add_pd(_mm512_sqrt_pd(_mm512_add_pd(_mm512_mul_pd(dx, dx), _mm512_mul_pd(dy, dy))), soft);
            const __m512d k = _mm512_div_pd(repulsion, _mm512_mul_pd(_mm512_mul_pd(d, d), d));
            const __m512d fx = _mm512_mul_pd(dx, k);
            const __m512d fy = _mm512_mul_pd(dy, k);
            accX = _mm512_add_pd(accX, fx);
            accY = _mm512_add_pd(accY, fy);
            _mm512_store_pd(ax, fx);
            _mm512_store_pd(ay, fy);
            gx[j] = gx[j] - ax[0] - ax[1] - ax[2] - ax[3] - ax[4] - ax[5] - ax[6] - ax[7];
            gy[j] = gy[j] - ay[0] - ay[1] - ay[2] - ay[3] - ay[4] - ay[5] - ay[6] - ay[7];
        }
        _mm512_storeu_pd(sx, accX);
        _mm512_storeu_pd(sy, accY);
        for (int a = 0; a < 8; ++a) {
            gx[i + a] += sx[a];
            gy[i + a] += sy[a];
        }
    }
    repelRows(i, n, x, y, gx, gy);
}
#pragma GCC diagnostic pop
#endif

void repel(qsizetype n, const double *x, const double *y, double *gx, double *gy)
{
#if defined(__x86_64__) && defined(__GNUC__)
    static const bool avx512 = __builtin_cpu_supports("avx512f");
    if (avx512)
        return repelRowsByEight(n, x, y, gx, gy);
#endif
    repelRows(0, n, x, y, gx, gy);
}

// The repulsion on rows [from, to) alone, each row reading only the
// positions: first the shares the rows before it hand it, in their order,
// then its own sum over the rows after it. These are the very operations the
// pair loop above performs for the row, so bands of rows can run on
// separate threads and still give its figures to the bit.
void repelBand(qsizetype from, qsizetype to, qsizetype n, const double *x, const double *y, double *gx, double *gy)
{
    for (qsizetype j = from; j < to; ++j) {
        const double xj = x[j];
        const double yj = y[j];
        double cx = 0.0;
        double cy = 0.0;
        for (qsizetype i = 0; i < j; ++i) {
            const double dx = x[i] - xj;
            const double dy = y[i] - yj;
            const double d = std::sqrt(dx * dx + dy * dy) + 0.1;
            const double k = GraphLayout::kRepulsion / (d * d * d);
            cx -= dx * k;
            cy -= dy * k;
        }
        double sx = 0.0;
        double sy = 0.0;
        for (qsizetype i = j + 1; i < n; ++i) {
            const double dx = xj - x[i];
            const double dy = yj - y[i];
            const double d = std::sqrt(dx * dx + dy * dy) + 0.1;
            const double k = GraphLayout::kRepulsion / (d * d * d);
            sx += dx * k;
            sy += dy * k;
        }
        gx[j] = cx + sx;
        gy[j] = cy + sy;
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx2"), always_inline)) inline void share(__m256d dx, __m256d dy, __m256d &accX, __m256d &accY,
                                                                 bool subtract)
{
    const __m256d d =
        _mm256_add_pd(_mm256_sqrt_pd(_mm256_add_pd(_mm256_mul_pd(dx, dx), _mm256_mul_pd(dy, dy))), _mm256_set1_pd(0.1));
    const __m256d k = _mm256_div_pd(_mm256_set1_pd(GraphLayout::kRepulsion), _mm256_mul_pd(_mm256_mul_pd(d, d), d));
    if (subtract) {
        accX = _mm256_sub_pd(accX, _mm256_mul_pd(dx, k));
        accY = _mm256_sub_pd(accY, _mm256_mul_pd(dy, k));
    } else {
        accX = _mm256_add_pd(accX, _mm256_mul_pd(dx, k));
        accY = _mm256_add_pd(accY, _mm256_mul_pd(dy, k));
    }
}

// repelBand four rows at a time in the lanes of one register: each lane does
// its row's operations in the same order, only four rows' square roots and
// divisions run together.
__attribute__((target("avx2"))) void repelBandByFour(qsizetype from, qsizetype to, qsizetype n, const double *x,
                                                     const double *y, double *gx, double *gy)
{
    auto term = [&](qsizetype a, qsizetype b, double &ax, double &ay) {
        const double dx = x[a] - x[b];
        const double dy = y[a] - y[b];
        const double d = std::sqrt(dx * dx + dy * dy) + 0.1;
        const double k = GraphLayout::kRepulsion / (d * d * d);
        ax = dx * k;
        ay = dy * k;
    };
    qsizetype j = from;
    for (; j + 4 <= to; j += 4) {
        const __m256d xj = _mm256_loadu_pd(x + j);
        const __m256d yj = _mm256_loadu_pd(y + j);
        __m256d cX = _mm256_setzero_pd();
        __m256d cY = _mm256_setzero_pd();
        for (qsizetype i = 0; i < j; ++i)
            share(_mm256_sub_pd(_mm256_set1_pd(x[i]), xj), _mm256_sub_pd(_mm256_set1_pd(y[i]), yj), cX, cY, true);
        alignas(32) double cx[4];
        alignas(32) double cy[4];
        alignas(32) double sx[4] = {0.0, 0.0, 0.0, 0.0};
        alignas(32) double sy[4] = {0.0, 0.0, 0.0, 0.0};
        _mm256_store_pd(cx, cX);
        _mm256_store_pd(cy, cY);
        // Inside the block: shares from the rows before, sums over the rows after.
        for (int a = 0; a < 4; ++a) {
            for (int b = 0; b < a; ++b) {
                double ax, ay;
                term(j + b, j + a, ax, ay);
                cx[a] -= ax;
                cy[a] -= ay;
            }
            for (int b = a + 1; b < 4; ++b) {
                double ax, ay;
                term(j + a, j + b, ax, ay);
                sx[a] += ax;
                sy[a] += ay;
            }
        }
        __m256d sX = _mm256_load_pd(sx);
        __m256d sY = _mm256_load_pd(sy);
        for (qsizetype i = j + 4; i < n; ++i)
            share(_mm256_sub_pd(xj, _mm256_set1_pd(x[i])), _mm256_sub_pd(yj, _mm256_set1_pd(y[i])), sX, sY, false);
        _mm256_storeu_pd(gx + j, _mm256_add_pd(_mm256_load_pd(cx), sX));
        _mm256_storeu_pd(gy + j, _mm256_add_pd(_mm256_load_pd(cy), sY));
    }
    repelBand(j, to, n, x, y, gx, gy);
}
#endif

void repelBandFast(qsizetype from, qsizetype to, qsizetype n, const double *x, const double *y, double *gx, double *gy)
{
#if defined(__x86_64__) && defined(__GNUC__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2)
        return repelBandByFour(from, to, n, x, y, gx, gy);
#endif
    repelBand(from, to, n, x, y, gx, gy);
}

struct Springs {
    std::vector<std::pair<int, int>> pairs;
    double cx = 0.0;
    double cy = 0.0;
};

// Springs, gravity and the capped step: the rest of a round once the
// repulsion is in gx, gy.
void finishRound(const Springs &s, qsizetype n, double *x, double *y, double *gx, double *gy)
{
    for (const auto &[from, to] : s.pairs) {
        const double dx = x[to] - x[from];
        const double dy = y[to] - y[from];
        const double d = std::sqrt(dx * dx + dy * dy) + 0.1;
        const double k = (d - GraphLayout::kRestLength) * GraphLayout::kSpring / d;
        gx[from] += dx * k;
        gy[from] += dy * k;
        gx[to] -= dx * k;
        gy[to] -= dy * k;
    }
    for (qsizetype i = 0; i < n; ++i) {
        gx[i] += (s.cx - x[i]) * GraphLayout::kGravity;
        gy[i] += (s.cy - y[i]) * GraphLayout::kGravity;
    }
    for (qsizetype i = 0; i < n; ++i) {
        const double m = std::sqrt(gx[i] * gx[i] + gy[i] * gy[i]);
        if (m > 0.0) {
            const double step = std::min(m, GraphLayout::kMaxStep) / m;
            x[i] += gx[i] * step;
            y[i] += gy[i] * step;
        }
    }
}

// All rounds with the repulsion spread over `workers` threads in equal bands
// of rows (every row costs n − 1 pairs). One barrier a round; its completion
// step finishes the round on a single thread while the others wait.
bool relaxInBands(int workers, const Springs &s, qsizetype n, double *x, double *y, double *gx, double *gy)
{
    auto band = [&](int w) { repelBandFast(n * w / workers, n * (w + 1) / workers, n, x, y, gx, gy); };
    auto finish = [&]() noexcept { finishRound(s, n, x, y, gx, gy); };
    std::barrier sync(workers, finish);
    auto work = [&](int w) {
        for (int round = 0; round < GraphLayout::kIterations; ++round) {
            band(w);
            sync.arrive_and_wait();
        }
    };
    std::vector<std::thread> threads;
    threads.reserve(workers - 1);
    try {
        for (int w = 1; w < workers; ++w)
            threads.emplace_back(work, w);
    } catch (const std::system_error &) {
        // No threads to be had: nothing has run yet once none started.
        if (threads.empty())
            return false;
        // Some started and wait on the barrier for all `workers`; stand in for
        // the missing ones so the started ones can finish.
        const int started = int(threads.size()) + 1;
        for (int round = 0; round < GraphLayout::kIterations; ++round) {
            for (int w = started; w < workers; ++w)
                band(w);
            band(0);
            (void)sync.arrive(workers - started);
            sync.arrive_and_wait();
        }
        for (std::thread &t : threads)
            t.join();
        return true;
    }
    work(0);
    for (std::thread &t : threads)
        t.join();
    return true;
}

}  // namespace

int GraphLayout::workersFor(qsizetype nodes)
{
    if (nodes < kParallelFrom)
        return 1;
    return std::clamp(QThread::idealThreadCount(), 1, kMaxWorkers);
}

QVector<QPointF> GraphLayout::relax(QVector<QPointF> start, const QVector<std::pair<int, int>> &edges, double width,
                                    double height)
{
    return relax(std::move(start), edges, width, height, workersFor(start.size()));
}

QVector<QPointF> GraphLayout::relax(QVector<QPointF> start, const QVector<std::pair<int, int>> &edges, double width,
                                    double height, int workers)
{
    const qsizetype n = start.size();
    // Structure of arrays: the pair loop reads and writes contiguous doubles.
    std::vector<double> px(n), py(n), fx(n), fy(n);
    for (qsizetype i = 0; i < n; ++i) {
        px[i] = start[i].x();
        py[i] = start[i].y();
    }
    Springs springs;
    springs.pairs.reserve(edges.size());
    for (const auto &[from, to] : edges) {
        if (from >= 0 && to >= 0 && from < n && to < n)
            springs.pairs.emplace_back(from, to);
    }
    springs.cx = width / 2.0;
    springs.cy = height / 2.0;
    double *const x = px.data();
    double *const y = py.data();
    double *const gx = fx.data();
    double *const gy = fy.data();

    workers = int(std::clamp<qsizetype>(workers, 1, std::max<qsizetype>(1, n)));
    if (workers == 1 || !relaxInBands(workers, springs, n, x, y, gx, gy)) {
        for (int round = 0; round < kIterations; ++round) {
            std::fill(fx.begin(), fx.end(), 0.0);
            std::fill(fy.begin(), fy.end(), 0.0);
            repel(n, x, y, gx, gy);
            finishRound(springs, n, x, y, gx, gy);
        }
    }

    QVector<QPointF> out(n);
    for (qsizetype i = 0; i < n; ++i)
        out[i] = QPointF(clampAxis(px[i], width, kMargin), clampAxis(py[i], height, kMargin));
    return out;
}

QVector<QPointF> GraphLayout::run(const GraphLayoutInput &input, double width, double height, LayoutRandom &random)
{
    return relax(startPositions(input, width, height, random), input.edges, width, height);
}
