#include "models/graph_layout.h"

#include "models/graph_layout_kernels.h"
#include "models/layout_crew.h"

#include <QRandomGenerator>
#include <QThread>
#include <QThreadPool>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define QUILLMOSS_X86_KERNELS 1
#endif

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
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

using Kernel = GraphLayout::Kernel;

double clampAxis(double v, double size, double margin)
{
    if (size - margin < margin)
        return size / 2.0;
    return std::clamp(v, margin, size - margin);
}

// The repulsion between two nodes, δ / d · 2500 / d² for δ = a − b, as the
// force on a; b takes it with the opposite sign.
inline void pairForce(double dx, double dy, double &ax, double &ay)
{
    const double d = std::sqrt(dx * dx + dy * dy) + 0.1;
    const double k = GraphLayout::kRepulsion / (d * d * d);
    ax = dx * k;
    ay = dy * k;
}

// The pass over all pairs, row by row: row i sums its force over every later
// row in order and hands each later row its share. These kernels do a part of
// it with the very operations the pass does there, in its order, so their
// figures are the pass's to the bit:
//
// rows: the rows [lo, hi), each summing over every later row up to n and
// handing shares to the later rows below shareEnd (at least hi); a row's entry
// ends as the shares it was handed before plus its own sum.
//
// shares: the shares the rows [0, rows) hand each of the rows [lo, hi), in
// row order, written as the first part of those rows' entries. With them a
// band of rows can be worked out from the positions alone, on another thread.

void rowsPlain(qsizetype lo, qsizetype hi, qsizetype shareEnd, qsizetype n, const double *x, const double *y,
               double *gx, double *gy)
{
    for (qsizetype i = lo; i < hi; ++i) {
        const double xi = x[i];
        const double yi = y[i];
        double sx = 0.0;
        double sy = 0.0;
        qsizetype j = i + 1;
        for (; j < shareEnd; ++j) {
            double ax, ay;
            pairForce(xi - x[j], yi - y[j], ax, ay);
            sx += ax;
            sy += ay;
            gx[j] -= ax;
            gy[j] -= ay;
        }
        for (; j < n; ++j) {
            double ax, ay;
            pairForce(xi - x[j], yi - y[j], ax, ay);
            sx += ax;
            sy += ay;
        }
        gx[i] += sx;
        gy[i] += sy;
    }
}

void sharesPlain(qsizetype rows, qsizetype lo, qsizetype hi, const double *x, const double *y, double *gx, double *gy)
{
    for (qsizetype j = lo; j < hi; ++j) {
        double cx = 0.0;
        double cy = 0.0;
        for (qsizetype i = 0; i < rows; ++i) {
            double ax, ay;
            pairForce(x[i] - x[j], y[i] - y[j], ax, ay);
            cx -= ax;
            cy -= ay;
        }
        gx[j] = cx;
        gy[j] = cy;
    }
}

#ifdef QUILLMOSS_X86_KERNELS
// g++ 12 warns about the undefined source inside the header's square root.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

// The pairs inside a block of rows: they come first in each of its rows.
template <int L>
inline void blockPairs(qsizetype i, const double *x, const double *y, double *gx, double *gy, double *sx, double *sy)
{
    for (int a = 0; a < L; ++a) {
        for (int b = a + 1; b < L; ++b) {
            double ax, ay;
            pairForce(x[i + a] - x[i + b], y[i + a] - y[i + b], ax, ay);
            sx[a] += ax;
            sy[a] += ay;
            gx[i + b] -= ax;
            gy[i + b] -= ay;
        }
    }
}

__attribute__((target("avx512f"), always_inline)) inline __m512d force512(__m512d dx, __m512d dy)
{
    const __m512d d =
        _mm512_add_pd(_mm512_sqrt_pd(_mm512_add_pd(_mm512_mul_pd(dx, dx), _mm512_mul_pd(dy, dy))), _mm512_set1_pd(0.1));
    return _mm512_div_pd(_mm512_set1_pd(GraphLayout::kRepulsion), _mm512_mul_pd(_mm512_mul_pd(d, d), d));
}

// Eight vectors of eight read as the rows of a matrix come out as its columns.
__attribute__((target("avx512f"), always_inline)) inline void transpose8(__m512d *v)
{
    __m512d t[8];
    for (int k = 0; k < 8; k += 2) {
        t[k] = _mm512_unpacklo_pd(v[k], v[k + 1]);
        t[k + 1] = _mm512_unpackhi_pd(v[k], v[k + 1]);
    }
    const __m512i pairsLow = _mm512_set_epi64(13, 12, 5, 4, 9, 8, 1, 0);
    const __m512i pairsHigh = _mm512_set_epi64(15, 14, 7, 6, 11, 10, 3, 2);
    __m512d u[8];
    for (int half = 0; half < 8; half += 4) {
        u[half] = _mm512_permutex2var_pd(t[half], pairsLow, t[half + 2]);
        u[half + 1] = _mm512_permutex2var_pd(t[half + 1], pairsLow, t[half + 3]);
        u[half + 2] = _mm512_permutex2var_pd(t[half], pairsHigh, t[half + 2]);
        u[half + 3] = _mm512_permutex2var_pd(t[half + 1], pairsHigh, t[half + 3]);
    }
    const __m512i quadsLow = _mm512_set_epi64(11, 10, 9, 8, 3, 2, 1, 0);
    const __m512i quadsHigh = _mm512_set_epi64(15, 14, 13, 12, 7, 6, 5, 4);
    for (int k = 0; k < 4; ++k) {
        v[k] = _mm512_permutex2var_pd(u[k], quadsLow, u[k + 4]);
        v[k + 4] = _mm512_permutex2var_pd(u[k], quadsHigh, u[k + 4]);
    }
}

// Eight rows at a time in the lanes of a register. Eight later rows at a time
// take their shares: the eight by eight forces are turned over so that each
// later row's lane subtracts the eight rows' shares in row order.
// One kernel, kept whole: split, its registers would spill across the calls.
__attribute__((target("avx512f"))) void rows512(qsizetype lo, qsizetype hi, qsizetype shareEnd, qsizetype n,
                                                const double *x, const double *y, double *gx, double *gy)
{
    qsizetype i = lo;
    for (; i + 8 <= hi; i += 8) {
        alignas(64) double sx[8] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
        alignas(64) double sy[8] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
        blockPairs<8>(i, x, y, gx, gy, sx, sy);
        const __m512d xi = _mm512_loadu_pd(x + i);
        const __m512d yi = _mm512_loadu_pd(y + i);
        __m512d accX = _mm512_load_pd(sx);
        __m512d accY = _mm512_load_pd(sy);
        qsizetype j = i + 8;
        for (; j + 8 <= shareEnd; j += 8) {
            __m512d fx[8];
            __m512d fy[8];
            for (int c = 0; c < 8; ++c) {
                const __m512d dx = _mm512_sub_pd(xi, _mm512_set1_pd(x[j + c]));
                const __m512d dy = _mm512_sub_pd(yi, _mm512_set1_pd(y[j + c]));
                const __m512d k = force512(dx, dy);
                fx[c] = _mm512_mul_pd(dx, k);
                fy[c] = _mm512_mul_pd(dy, k);
                accX = _mm512_add_pd(accX, fx[c]);
                accY = _mm512_add_pd(accY, fy[c]);
            }
            transpose8(fx);
            transpose8(fy);
            __m512d cx = _mm512_loadu_pd(gx + j);
            __m512d cy = _mm512_loadu_pd(gy + j);
            for (int a = 0; a < 8; ++a) {
                cx = _mm512_sub_pd(cx, fx[a]);
                cy = _mm512_sub_pd(cy, fy[a]);
            }
            _mm512_storeu_pd(gx + j, cx);
            _mm512_storeu_pd(gy + j, cy);
        }
        alignas(64) double ax[8];
        alignas(64) double ay[8];
        for (; j < shareEnd; ++j) {
            const __m512d dx = _mm512_sub_pd(xi, _mm512_set1_pd(x[j]));
            const __m512d dy = _mm512_sub_pd(yi, _mm512_set1_pd(y[j]));
            const __m512d k = force512(dx, dy);
            const __m512d fx = _mm512_mul_pd(dx, k);
            const __m512d fy = _mm512_mul_pd(dy, k);
            accX = _mm512_add_pd(accX, fx);
            accY = _mm512_add_pd(accY, fy);
            _mm512_store_pd(ax, fx);
            _mm512_store_pd(ay, fy);
            gx[j] = gx[j] - ax[0] - ax[1] - ax[2] - ax[3] - ax[4] - ax[5] - ax[6] - ax[7];
            gy[j] = gy[j] - ay[0] - ay[1] - ay[2] - ay[3] - ay[4] - ay[5] - ay[6] - ay[7];
        }
        for (; j < n; ++j) {
            const __m512d dx = _mm512_sub_pd(xi, _mm512_set1_pd(x[j]));
            const __m512d dy = _mm512_sub_pd(yi, _mm512_set1_pd(y[j]));
            const __m512d k = force512(dx, dy);
            accX = _mm512_add_pd(accX, _mm512_mul_pd(dx, k));
            accY = _mm512_add_pd(accY, _mm512_mul_pd(dy, k));
        }
        _mm512_store_pd(sx, accX);
        _mm512_store_pd(sy, accY);
        for (int a = 0; a < 8; ++a) {
            gx[i + a] += sx[a];
            gy[i + a] += sy[a];
        }
    }
    rowsPlain(i, hi, shareEnd, n, x, y, gx, gy);
}

__attribute__((target("avx512f"))) void shares512(qsizetype rows, qsizetype lo, qsizetype hi, const double *x,
                                                  const double *y, double *gx, double *gy)
{
    qsizetype j = lo;
    for (; j + 8 <= hi; j += 8) {
        const __m512d xj = _mm512_loadu_pd(x + j);
        const __m512d yj = _mm512_loadu_pd(y + j);
        __m512d cx = _mm512_setzero_pd();
        __m512d cy = _mm512_setzero_pd();
        for (qsizetype i = 0; i < rows; ++i) {
            const __m512d dx = _mm512_sub_pd(_mm512_set1_pd(x[i]), xj);
            const __m512d dy = _mm512_sub_pd(_mm512_set1_pd(y[i]), yj);
            const __m512d k = force512(dx, dy);
            cx = _mm512_sub_pd(cx, _mm512_mul_pd(dx, k));
            cy = _mm512_sub_pd(cy, _mm512_mul_pd(dy, k));
        }
        _mm512_storeu_pd(gx + j, cx);
        _mm512_storeu_pd(gy + j, cy);
    }
    sharesPlain(rows, j, hi, x, y, gx, gy);
}

__attribute__((target("avx2"), always_inline)) inline __m256d force256(__m256d dx, __m256d dy)
{
    const __m256d d =
        _mm256_add_pd(_mm256_sqrt_pd(_mm256_add_pd(_mm256_mul_pd(dx, dx), _mm256_mul_pd(dy, dy))), _mm256_set1_pd(0.1));
    return _mm256_div_pd(_mm256_set1_pd(GraphLayout::kRepulsion), _mm256_mul_pd(_mm256_mul_pd(d, d), d));
}

__attribute__((target("avx2"), always_inline)) inline void transpose4(__m256d *v)
{
    const __m256d t0 = _mm256_unpacklo_pd(v[0], v[1]);
    const __m256d t1 = _mm256_unpackhi_pd(v[0], v[1]);
    const __m256d t2 = _mm256_unpacklo_pd(v[2], v[3]);
    const __m256d t3 = _mm256_unpackhi_pd(v[2], v[3]);
    v[0] = _mm256_permute2f128_pd(t0, t2, 0x20);
    v[1] = _mm256_permute2f128_pd(t1, t3, 0x20);
    v[2] = _mm256_permute2f128_pd(t0, t2, 0x31);
    v[3] = _mm256_permute2f128_pd(t1, t3, 0x31);
}

// rows512 four rows at a time; kept whole for the same reason.
__attribute__((target("avx2"))) void rows256(qsizetype lo, qsizetype hi, qsizetype shareEnd, qsizetype n,
                                             const double *x, const double *y, double *gx, double *gy)
{
    qsizetype i = lo;
    for (; i + 4 <= hi; i += 4) {
        alignas(32) double sx[4] = {0.0, 0.0, 0.0, 0.0};
        alignas(32) double sy[4] = {0.0, 0.0, 0.0, 0.0};
        blockPairs<4>(i, x, y, gx, gy, sx, sy);
        const __m256d xi = _mm256_loadu_pd(x + i);
        const __m256d yi = _mm256_loadu_pd(y + i);
        __m256d accX = _mm256_load_pd(sx);
        __m256d accY = _mm256_load_pd(sy);
        qsizetype j = i + 4;
        for (; j + 4 <= shareEnd; j += 4) {
            __m256d fx[4];
            __m256d fy[4];
            for (int c = 0; c < 4; ++c) {
                const __m256d dx = _mm256_sub_pd(xi, _mm256_set1_pd(x[j + c]));
                const __m256d dy = _mm256_sub_pd(yi, _mm256_set1_pd(y[j + c]));
                const __m256d k = force256(dx, dy);
                fx[c] = _mm256_mul_pd(dx, k);
                fy[c] = _mm256_mul_pd(dy, k);
                accX = _mm256_add_pd(accX, fx[c]);
                accY = _mm256_add_pd(accY, fy[c]);
            }
            transpose4(fx);
            transpose4(fy);
            __m256d cx = _mm256_loadu_pd(gx + j);
            __m256d cy = _mm256_loadu_pd(gy + j);
            for (int a = 0; a < 4; ++a) {
                cx = _mm256_sub_pd(cx, fx[a]);
                cy = _mm256_sub_pd(cy, fy[a]);
            }
            _mm256_storeu_pd(gx + j, cx);
            _mm256_storeu_pd(gy + j, cy);
        }
        alignas(32) double ax[4];
        alignas(32) double ay[4];
        for (; j < shareEnd; ++j) {
            const __m256d dx = _mm256_sub_pd(xi, _mm256_set1_pd(x[j]));
            const __m256d dy = _mm256_sub_pd(yi, _mm256_set1_pd(y[j]));
            const __m256d k = force256(dx, dy);
            const __m256d fx = _mm256_mul_pd(dx, k);
            const __m256d fy = _mm256_mul_pd(dy, k);
            accX = _mm256_add_pd(accX, fx);
            accY = _mm256_add_pd(accY, fy);
            _mm256_store_pd(ax, fx);
            _mm256_store_pd(ay, fy);
            gx[j] = gx[j] - ax[0] - ax[1] - ax[2] - ax[3];
            gy[j] = gy[j] - ay[0] - ay[1] - ay[2] - ay[3];
        }
        for (; j < n; ++j) {
            const __m256d dx = _mm256_sub_pd(xi, _mm256_set1_pd(x[j]));
            const __m256d dy = _mm256_sub_pd(yi, _mm256_set1_pd(y[j]));
            const __m256d k = force256(dx, dy);
            accX = _mm256_add_pd(accX, _mm256_mul_pd(dx, k));
            accY = _mm256_add_pd(accY, _mm256_mul_pd(dy, k));
        }
        _mm256_store_pd(sx, accX);
        _mm256_store_pd(sy, accY);
        for (int a = 0; a < 4; ++a) {
            gx[i + a] += sx[a];
            gy[i + a] += sy[a];
        }
    }
    rowsPlain(i, hi, shareEnd, n, x, y, gx, gy);
}

__attribute__((target("avx2"))) void shares256(qsizetype rows, qsizetype lo, qsizetype hi, const double *x,
                                               const double *y, double *gx, double *gy)
{
    qsizetype j = lo;
    for (; j + 4 <= hi; j += 4) {
        const __m256d xj = _mm256_loadu_pd(x + j);
        const __m256d yj = _mm256_loadu_pd(y + j);
        __m256d cx = _mm256_setzero_pd();
        __m256d cy = _mm256_setzero_pd();
        for (qsizetype i = 0; i < rows; ++i) {
            const __m256d dx = _mm256_sub_pd(_mm256_set1_pd(x[i]), xj);
            const __m256d dy = _mm256_sub_pd(_mm256_set1_pd(y[i]), yj);
            const __m256d k = force256(dx, dy);
            cx = _mm256_sub_pd(cx, _mm256_mul_pd(dx, k));
            cy = _mm256_sub_pd(cy, _mm256_mul_pd(dy, k));
        }
        _mm256_storeu_pd(gx + j, cx);
        _mm256_storeu_pd(gy + j, cy);
    }
    sharesPlain(rows, j, hi, x, y, gx, gy);
}
#pragma GCC diagnostic pop
#endif

}  // namespace

namespace GraphLayoutKernels {

// The widest kernel the processor runs; one asked for that it lacks falls back to plain.
Kernel usable(Kernel kernel)
{
#ifdef QUILLMOSS_X86_KERNELS
    static const bool avx512 = __builtin_cpu_supports("avx512f");
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (kernel == Kernel::Best)
        kernel = avx512 ? Kernel::Avx512 : avx2 ? Kernel::Avx2 : Kernel::Plain;
    if ((kernel == Kernel::Avx512 && !avx512) || (kernel == Kernel::Avx2 && !avx2))
        kernel = Kernel::Plain;
    return kernel;
#else
    return Kernel::Plain;
#endif
}

void rows(Kernel kernel, qsizetype lo, qsizetype hi, qsizetype shareEnd, qsizetype n, const double *x, const double *y,
          double *gx, double *gy)
{
    switch (kernel) {
#ifdef QUILLMOSS_X86_KERNELS
    case Kernel::Avx512:
        return rows512(lo, hi, shareEnd, n, x, y, gx, gy);
    case Kernel::Avx2:
        return rows256(lo, hi, shareEnd, n, x, y, gx, gy);
#endif
    default:
        return rowsPlain(lo, hi, shareEnd, n, x, y, gx, gy);
    }
}

void shares(Kernel kernel, qsizetype rowCount, qsizetype lo, qsizetype hi, const double *x, const double *y, double *gx,
            double *gy)
{
    switch (kernel) {
#ifdef QUILLMOSS_X86_KERNELS
    case Kernel::Avx512:
        return shares512(rowCount, lo, hi, x, y, gx, gy);
    case Kernel::Avx2:
        return shares256(rowCount, lo, hi, x, y, gx, gy);
#endif
    default:
        return sharesPlain(rowCount, lo, hi, x, y, gx, gy);
    }
}

}  // namespace GraphLayoutKernels

namespace {

using namespace GraphLayoutKernels;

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

// A band is worth a helper from this many rows on.
constexpr qsizetype kBandRows = 64;

// The edges with both ends among the n nodes, pulling towards the middle.
Springs springsOf(const QVector<std::pair<int, int>> &edges, qsizetype n, double width, double height)
{
    Springs springs;
    springs.pairs.reserve(size_t(edges.size()));
    for (const auto &[from, to] : edges) {
        if (from >= 0 && to >= 0 && from < n && to < n)
            springs.pairs.emplace_back(from, to);
    }
    springs.cx = width / 2.0;
    springs.cy = height / 2.0;
    return springs;
}

}  // namespace

void GraphLayout::repelAll(qsizetype n, const double *x, const double *y, double *gx, double *gy, Kernel kernel)
{
    std::fill_n(gx, n, 0.0);
    std::fill_n(gy, n, 0.0);
    rows(usable(kernel), 0, n, n, n, x, y, gx, gy);
}

void GraphLayout::repelRange(qsizetype from, qsizetype to, qsizetype n, const double *x, const double *y, double *gx,
                             double *gy, Kernel kernel)
{
    kernel = usable(kernel);
    shares(kernel, from, from, to, x, y, gx, gy);
    rows(kernel, from, to, to, n, x, y, gx, gy);
}

int GraphLayout::workersFor(qsizetype nodes)
{
    if (nodes < kParallelFrom)
        return 1;
    // The processors this process may run on; helpers are taken only while
    // pool threads are free and kept only while they shorten the rounds.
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
    const Springs springs = springsOf(edges, n, width, height);
    double *const x = px.data();
    double *const y = py.data();
    double *const gx = fx.data();
    double *const gy = fy.data();

    const Kernel kernel = usable(Kernel::Best);
    // Helpers from the work: bands of at least kBandRows rows.
    const int helpers = int(std::clamp<qsizetype>(std::min<qsizetype>(workers, n / kBandRows) - 1, 0, kMaxWorkers - 1));
    std::shared_ptr<LayoutCrew> crew = helpers > 0 ? LayoutCrew::hire(kernel, n, helpers) : nullptr;
    // The first rounds run alone and time the caller's pace; the helpers
    // stay only while rounds with them are clearly shorter (on a busy
    // machine they would take the caller's processor time instead). The
    // first round with them pays for waking them up and is judged leniently.
    using Clock = std::chrono::steady_clock;
    constexpr int kAloneRounds = 2;
    Clock::duration alone = Clock::duration::max();
    for (int round = 0; round < kIterations; ++round) {
        const bool helped = crew && round >= kAloneRounds;
        const Clock::time_point began = Clock::now();
        if (helped)
            crew->offer(round, x, y);
        std::fill(fx.begin(), fx.end(), 0.0);
        std::fill(fy.begin(), fy.end(), 0.0);
        for (qsizetype i = 0; i < n; i += kBlock) {
            if (helped && i >= crew->firstBandRow() && crew->takeFrom(i, round, gx, gy))
                break;
            rows(kernel, i, std::min(i + kBlock, n), n, n, x, y, gx, gy);
        }
        finishRound(springs, n, x, y, gx, gy);
        const Clock::duration took = Clock::now() - began;
        if (!crew)
            continue;
        if (!helped) {
            alone = std::min(alone, took);
            continue;
        }
        const bool waking = round == kAloneRounds;
        if (waking ? took * 2 > alone * 3 : took * 10 > alone * 9) {
            crew->dismiss();
            crew.reset();
        }
    }
    if (crew)
        crew->dismiss();

    QVector<QPointF> out(n);
    for (qsizetype i = 0; i < n; ++i)
        out[i] = QPointF(clampAxis(px[i], width, kMargin), clampAxis(py[i], height, kMargin));
    return out;
}

QVector<QPointF> GraphLayout::run(const GraphLayoutInput &input, double width, double height, LayoutRandom &random)
{
    return relax(startPositions(input, width, height, random), input.edges, width, height);
}
