#pragma once

#include "platform/timer_source.h"

#include <QCoreApplication>
#include <QtGlobal>

#include <memory>
#include <vector>

class FakeClock;

// Timers that stand still until a test moves time on with advance(); due timers
// fire in time order, inside advance(). Install it before making what owns the timers.
class FakeTimerSource : public TimerSource {
public:
    // Installs a fresh fake as the platform's timer source (TestContext's teardown
    // puts the system one back). A given clock moves on with the timers.
    static FakeTimerSource &install(FakeClock *clock = nullptr);

    FakeTimerSource();
    std::unique_ptr<TimerBackend> createTimer() override;

    // Moves time on by `ms`, firing every timer that falls due on the way
    // (a repeating timer as often as its interval fits).
    void advance(qint64 ms);
    // Moves time on to the next due timer and fires it; false when none is armed.
    bool fireNext();
    // Moves time on in steps of `stepMs`, letting posted events run after each
    // step, until `pred` holds or `maxMs` of fake time passed; returns pred().
    template <typename Pred>
    bool advanceUntil(Pred pred, int stepMs = 16, qint64 maxMs = 10000)
    {
        QCoreApplication::processEvents();
        for (qint64 moved = 0; !pred() && moved < maxMs; moved += stepMs) {
            advance(stepMs);
            QCoreApplication::processEvents();
        }
        return pred();
    }
    // Timers armed now.
    int activeCount() const;
    qint64 elapsed() const;

    struct State;

private:
    std::shared_ptr<State> _state;
    FakeClock *_clock = nullptr;
};
