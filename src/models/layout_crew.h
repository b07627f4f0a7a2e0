#pragma once

#include "models/graph_layout.h"

#include <atomic>
#include <memory>
#include <vector>

// Pool threads that work out the last bands of rows of a round while the
// calling thread works down from the first row. The caller never waits for
// them: when it reaches a band whose helper has not finished, it goes on
// through the rows itself, and it takes the helpers' figures only for a tail
// of bands that are all finished. A helper that comes late finds the round
// over and drops its work; one that never gets a processor costs nothing.
class LayoutCrew {
public:
    using Kernel = GraphLayout::Kernel;

    // Up to `helpers` pool threads, as many as are free; null when none is.
    static std::shared_ptr<LayoutCrew> hire(Kernel kernel, qsizetype n, int helpers);

    qsizetype firstBandRow() const { return _bandStart.front(); }

    // A new round on these positions; helpers take bands from the last.
    void offer(int round, const double *x, const double *y);

    // When every band from the one holding `row` to the last is finished for
    // `round`: their figures for the rows from `row` on, and true.
    bool takeFrom(qsizetype row, int round, double *gx, double *gy);

    // No more rounds: the helpers leave as soon as they look.
    void dismiss();

private:
    static constexpr quint64 kDone = 1;
    struct Snapshot {
        std::vector<double> x;
        std::vector<double> y;
        int round = -1;
        std::atomic<int> readers{0};
    };
    struct Output {
        std::vector<double> x;
        std::vector<double> y;
    };

    LayoutCrew(Kernel kernel, qsizetype n, int helpers);

    int bands() const { return int(_bandStart.size()); }
    static int roundOf(quint64 state) { return int(state >> 32) - 1; }
    static int helperOf(quint64 state) { return int((state >> 1) & 0x7fffffff); }
    static quint64 stateOf(int round, int helper, bool done);

    // The published positions, held until released; null when none is.
    Snapshot *hold();
    void work(int helper);
    bool claim(int band, int round, int helper);

    // The band's rows from the positions alone; false when the round ended first.
    bool workBand(int band, const Snapshot &s, Output &out);

    const Kernel _kernel;
    const qsizetype _n;
    std::vector<qsizetype> _bandStart;
    std::vector<Snapshot> _snapshots;
    std::atomic<int> _published{-1};
    std::atomic<int> _round{-1};
    std::atomic<bool> _finished{false};
    std::vector<std::atomic<quint64>> _state;
    std::vector<Output> _out;
};
