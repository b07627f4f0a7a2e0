#pragma once

// How long the event loop is kept from running: a fast timer that measures its
// own lateness. A tick that comes later than it was due by more than busyMs
// means the loop was held up that long; the loop counts as idle once it has
// served every tick on time for quietMs. Times are milliseconds from an origin
// on the monotonic clock, which another process of the same machine shares
// (a probe is handed its launch time).
#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>

namespace bench {

inline qint64 monotonicNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

class EventLoopMeter {
public:
    static constexpr int tickMs = 4;
    static constexpr double busyMs = 8;
    static constexpr double quietMs = 200;

    explicit EventLoopMeter(qint64 originNs = monotonicNs()) : _originNs(originNs)
    {
        _timer.setTimerType(Qt::PreciseTimer);
        _timer.setInterval(tickMs);
        QObject::connect(&_timer, &QTimer::timeout, &_timer, [this] { tick(); });
        _lastNs = monotonicNs();
        _timer.start();
    }

    double nowMs() const { return double(monotonicNs() - _originNs) / 1e6; }
    // The longest the loop kept a tick waiting past its time.
    double longestGapMs() const { return _longestGapMs; }
    // When the loop last came free after being held up; the origin when it never was.
    double lastBusyEndMs() const { return _lastBusyEndMs; }
    // Quiet for quietMs since `sinceMs` and since it was last held up.
    bool idleSince(double sinceMs) const { return nowMs() - std::max(sinceMs, _lastBusyEndMs) >= quietMs; }
    // Called after every tick (and so at least every few ms while the loop runs).
    std::function<void()> onTick;

private:
    void tick()
    {
        const qint64 now = monotonicNs();
        const double lateMs = double(now - _lastNs) / 1e6 - tickMs;
        _lastNs = now;
        _longestGapMs = std::max(_longestGapMs, lateMs);
        if (lateMs > busyMs)
            _lastBusyEndMs = double(now - _originNs) / 1e6;
        if (onTick)
            onTick();
    }

    qint64 _originNs;
    qint64 _lastNs = 0;
    double _longestGapMs = 0;
    double _lastBusyEndMs = 0;
    QTimer _timer;
};

// What a wait for a settled screen saw, in ms from the meter's origin.
struct Settled {
    double readyMs = 0;  // when `ready` first held
    double settledMs = 0;  // then the loop was idle: the later of readyMs and its last hold-up
    double longestGapMs = 0;
    bool timedOut = false;
};

// Runs the event loop until `ready` gives the time (from the meter's origin)
// it came to hold, and the loop has been idle since.
inline Settled untilSettled(EventLoopMeter &meter, const std::function<std::optional<double>()> &ready,
                            double timeoutMs = 120000)
{
    Settled s;
    bool seen = false;
    QEventLoop loop;
    const auto check = [&] {
        if (!seen) {
            if (const std::optional<double> at = ready()) {
                seen = true;
                s.readyMs = *at;
            }
        }
        if ((seen && meter.idleSince(s.readyMs)) || meter.nowMs() > timeoutMs) {
            s.timedOut = !seen || !meter.idleSince(s.readyMs);
            loop.quit();
        }
    };
    meter.onTick = check;
    loop.exec();
    meter.onTick = nullptr;
    s.settledMs = std::max(s.readyMs, meter.lastBusyEndMs());
    s.longestGapMs = meter.longestGapMs();
    return s;
}

}  // namespace bench
