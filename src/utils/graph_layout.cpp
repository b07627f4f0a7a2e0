#include "utils/graph_layout.h"

#include <QRandomGenerator>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <cmath>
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
__attribute__((target("avx512f"))) void repelRowsByEight(qsizetype n, const double *x, const double *y,
                                                         double *gx, double *gy)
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

}  // namespace

QVector<QPointF> GraphLayout::relax(QVector<QPointF> start, const QVector<std::pair<int, int>> &edges, double width,
                                    double height)
{
    const qsizetype n = start.size();
    // Structure of arrays: the pair loop reads and writes contiguous doubles.
    std::vector<double> px(n), py(n), fx(n), fy(n);
    for (qsizetype i = 0; i < n; ++i) {
        px[i] = start[i].x();
        py[i] = start[i].y();
    }
    std::vector<std::pair<int, int>> springs;
    springs.reserve(edges.size());
    for (const auto &[from, to] : edges) {
        if (from >= 0 && to >= 0 && from < n && to < n)
            springs.emplace_back(from, to);
    }
    const double cx = width / 2.0;
    const double cy = height / 2.0;

    for (int round = 0; round < kIterations; ++round) {
        std::fill(fx.begin(), fx.end(), 0.0);
        std::fill(fy.begin(), fy.end(), 0.0);
        double *const x = px.data();
        double *const y = py.data();
        double *const gx = fx.data();
        double *const gy = fy.data();
        repel(n, x, y, gx, gy);
        for (const auto &[from, to] : springs) {
            const double dx = x[to] - x[from];
            const double dy = y[to] - y[from];
            const double d = std::sqrt(dx * dx + dy * dy) + 0.1;
            const double k = (d - kRestLength) * kSpring / d;
            gx[from] += dx * k;
            gy[from] += dy * k;
            gx[to] -= dx * k;
            gy[to] -= dy * k;
        }
        for (qsizetype i = 0; i < n; ++i) {
            gx[i] += (cx - x[i]) * kGravity;
            gy[i] += (cy - y[i]) * kGravity;
        }
        for (qsizetype i = 0; i < n; ++i) {
            const double m = std::sqrt(gx[i] * gx[i] + gy[i] * gy[i]);
            if (m > 0.0) {
                const double step = std::min(m, kMaxStep) / m;
                x[i] += gx[i] * step;
                y[i] += gy[i] * step;
            }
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
