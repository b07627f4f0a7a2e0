/*
 * Shares a round of pairwise work over n rows between the calling thread and pool threads that
 * take bands from the end. offer copies the positions into a spare snapshot and moves _round,
 * which wakes the helpers in work. A helper holds the published snapshot, claims bands through
 * their state words, writes figures into its own Output and marks the band done. takeFrom then
 * copies a finished tail out of those outputs. dismiss has to end the exchange, because helpers
 * otherwise go on waiting for another round and their tasks keep the crew alive.
 */
#include "models/layout_crew.h"

#include "models/graph_layout_kernels.h"

#include <QThreadPool>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define QUILLMOSS_X86_KERNELS 1
#endif

#include <algorithm>
#include <array>
#include <chrono>
#include <limits>

using namespace GraphLayoutKernels;

std::shared_ptr<LayoutCrew> LayoutCrew::hire(Kernel kernel, qsizetype n, int helpers)
{
    auto crew = std::shared_ptr<LayoutCrew>(new LayoutCrew(kernel, n, helpers));
    int hired = 0;
    for (int h = 0; h < helpers; ++h) {
        // tryStart refuses when no thread is free instead of queueing, so the caller learns at
        // once how many helpers it has. The captured pointer keeps the crew alive until the last
        // helper leaves. Fewer hired than asked is fine, as a helper tries every band.
        if (QThreadPool::globalInstance()->tryStart([crew, h] { crew->work(h); }))
            ++hired;
    }
    return hired > 0 ? crew : nullptr;
}

void LayoutCrew::offer(int round, const double *x, const double *y)
{
    // A buffer no helper holds and none can pick up: the published one
    // and at most two per helper (one held, one being looked at) are
    // out, so one is always left.
    int free = -1;
    const int published = _published.load();
    for (int b = 0; b < int(_snapshots.size()) && free < 0; ++b) {
        if (b != published && _snapshots[b].readers.load() == 0)
            free = b;
    }
    Snapshot &s = _snapshots[free];
    std::copy_n(x, _n, s.x.begin());
    std::copy_n(y, _n, s.y.begin());
    s.round = round;
    // The snapshot is complete before it is published, and published before _round moves: a helper
    // that sees the new round finds this snapshot or a later one.
    _published.store(free);
    _round.store(round, std::memory_order_release);
    _round.notify_all();
}

// With n = 1000 and three helpers the bands start at 250, 500 and 750; row 600 copies 600–749 from
// one band's helper and 750–999 from the next. Rows below firstBandRow() are never copied. Use it
// before the next offer, since helpers then reuse their outputs.
bool LayoutCrew::takeFrom(qsizetype row, int round, double *gx, double *gy)
{
    int band = 0;
    while (band + 1 < bands() && _bandStart[band + 1] <= row)
        ++band;
    std::array<int, GraphLayout::kMaxWorkers> by{};
    // Every band is checked before anything is copied, so false leaves gx and gy untouched. The
    // acquire load pairs with the release store in workBand and makes the helper's figures
    // visible.
    for (int b = band; b < bands(); ++b) {
        const quint64 state = _state[b].load(std::memory_order_acquire);
        if (roundOf(state) != round || !(state & kDone))
            return false;
        by[b] = helperOf(state);
    }
    for (int b = band; b < bands(); ++b) {
        const qsizetype from = std::max(row, _bandStart[b]);
        const qsizetype to = b + 1 < bands() ? _bandStart[b + 1] : _n;
        const Output &out = _out[by[b]];
        std::copy(out.x.begin() + from, out.x.begin() + to, gx + from);
        std::copy(out.y.begin() + from, out.y.begin() + to, gy + from);
    }
    return true;
}

void LayoutCrew::dismiss()
{
    _finished.store(true);
    // wait returns only when the value has changed, so a notify alone would not wake a sleeper;
    // _finished is set first so that the woken helper sees it.
    _round.fetch_add(1);
    _round.notify_all();
}

LayoutCrew::LayoutCrew(Kernel kernel, qsizetype n, int helpers)
    : _kernel(kernel), _n(n), _snapshots(size_t(2 * helpers + 2)), _state(size_t(helpers)), _out(size_t(helpers))
{
    // Equal bands: a band of s rows costs s·(n − s/2) pairs wherever it
    // stands, as much as the caller's first s rows.
    for (int b = 0; b < helpers; ++b)
        _bandStart.push_back(n * (b + 1) / (helpers + 1));
    for (Snapshot &s : _snapshots) {
        s.x.resize(size_t(n));
        s.y.resize(size_t(n));
    }
    for (Output &o : _out) {
        o.x.resize(size_t(n));
        o.y.resize(size_t(n));
    }
}

// Round + 1 sits in the high 32 bits, the helper above the lowest bit, done in that bit: round 4,
// helper 2, done is 5 << 32 | 5. The + 1 makes an initial zero read as round -1, older than round
// 0.
quint64 LayoutCrew::stateOf(int round, int helper, bool done)
{
    return (quint64(round + 1) << 32) | (quint64(helper) << 1) | (done ? kDone : 0);
}

LayoutCrew::Snapshot *LayoutCrew::hold()
{
    for (;;) {
        const int p = _published.load();
        if (p < 0)
            return nullptr;
        // Count first, then look again: if another snapshot was published in between, the caller
        // may already be writing into this one, so the hold is given back and retried.
        _snapshots[p].readers.fetch_add(1);
        // Still the published one: the caller no longer picks it to write into.
        if (_published.load() == p)
            return &_snapshots[p];
        _snapshots[p].readers.fetch_sub(1);
    }
}

void LayoutCrew::work(int helper)
{
    // A value no round has, so the first pass does not wait; before the first offer hold gives
    // null and the helper then sleeps on -1.
    int seen = std::numeric_limits<int>::min();
    for (;;) {
        int round = _round.load(std::memory_order_acquire);
        // Rounds come a fraction of a millisecond apart: look for the next
        // one for a while before sleeping, as waking up takes about as long.
        const auto lookUntil = std::chrono::steady_clock::now() + std::chrono::microseconds(200);
        while (round == seen && !_finished.load() && std::chrono::steady_clock::now() < lookUntil) {
            for (int spin = 0; spin < 64 && round == seen; ++spin) {
#ifdef QUILLMOSS_X86_KERNELS
                _mm_pause();
#endif
                round = _round.load(std::memory_order_acquire);
            }
        }
        while (round == seen && !_finished.load()) {
            _round.wait(seen);
            round = _round.load(std::memory_order_acquire);
        }
        if (_finished.load())
            return;
        seen = round;
        Snapshot *s = hold();
        if (!s)
            continue;
        // Last band first, because takeFrom can use only an unbroken finished tail. A band already
        // claimed is skipped; a round that ended stops the descent.
        for (int b = bands() - 1; b >= 0; --b) {
            if (claim(b, s->round, helper) && !workBand(b, *s, _out[helper]))
                break;
        }
        s->readers.fetch_sub(1);
    }
}

bool LayoutCrew::claim(int band, int round, int helper)
{
    quint64 state = _state[band].load();
    // A failed exchange reloads state, so the loop retries until this helper wins or the band
    // shows this round or a newer one.
    while (roundOf(state) < round) {
        if (_state[band].compare_exchange_weak(state, stateOf(round, helper, false)))
            return true;
    }
    return false;
}

bool LayoutCrew::workBand(int band, const Snapshot &s, Output &out)
{
    const qsizetype lo = _bandStart[band];
    const qsizetype hi = band + 1 < bands() ? _bandStart[band + 1] : _n;
    // Asked before each block, so an ended round costs at most the block in hand. Relaxed is
    // enough: this only saves work, as takeFrom checks the round itself.
    auto current = [&] { return _round.load(std::memory_order_relaxed) == s.round && !_finished.load(); };
    for (qsizetype j = lo; j < hi; j += kBlock) {
        if (!current())
            return false;
        shares(_kernel, lo, j, std::min(j + kBlock, hi), s.x.data(), s.y.data(), out.x.data(), out.y.data());
    }
    for (qsizetype i = lo; i < hi; i += kBlock) {
        if (!current())
            return false;
        rows(_kernel, i, std::min(i + kBlock, hi), hi, _n, s.x.data(), s.y.data(), out.x.data(), out.y.data());
    }
    // The helper's number is the position of out in _out, so out must be an element of that
    // vector.
    _state[band].store(stateOf(s.round, int(&out - _out.data()), true), std::memory_order_release);
    return true;
}
