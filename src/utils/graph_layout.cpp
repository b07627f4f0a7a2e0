#include "utils/graph_layout.h"

#include <QRandomGenerator>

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
        for (qsizetype i = 0; i < n; ++i) {
            const double xi = x[i];
            const double yi = y[i];
            double sx = 0.0;
            double sy = 0.0;
            for (qsizetype j = i + 1; j < n; ++j) {
                const double dx = xi - x[j];
                const double dy = yi - y[j];
                const double d = std::sqrt(dx * dx + dy * dy) + 0.1;
                // δ / d · 2500 / d²
                const double k = kRepulsion / (d * d * d);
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
