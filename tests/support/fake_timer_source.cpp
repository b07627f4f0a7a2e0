#include "support/fake_timer_source.h"

#include "platform/platform.h"
#include "support/fake_clock.h"

#include <algorithm>

namespace {

class FakeTimerBackend;

}  // namespace

struct FakeTimerSource::State {
    qint64 now = 0;
    quint64 nextOrder = 0;
    std::vector<FakeTimerBackend *> timers;
};

namespace {

class FakeTimerBackend : public TimerBackend {
public:
    explicit FakeTimerBackend(std::weak_ptr<FakeTimerSource::State> state) : _state(std::move(state))
    {
        if (auto s = _state.lock())
            s->timers.push_back(this);
    }
    ~FakeTimerBackend() override
    {
        if (auto s = _state.lock())
            s->timers.erase(std::remove(s->timers.begin(), s->timers.end(), this), s->timers.end());
    }
    void start(int ms, bool singleShot) override
    {
        auto s = _state.lock();
        if (!s)
            return;
        _interval = std::max(ms, 0);
        _singleShot = singleShot;
        _due = s->now + _interval;
        _order = s->nextOrder++;
        _active = true;
    }
    void stop() override { _active = false; }
    bool isActive() const override { return _active && !_state.expired(); }

    bool _active = false;
    bool _singleShot = false;
    int _interval = 0;
    qint64 _due = 0;
    quint64 _order = 0;

private:
    std::weak_ptr<FakeTimerSource::State> _state;
};

// The armed timer that falls due first (ties: the one armed first).
FakeTimerBackend *nextDue(const FakeTimerSource::State &s)
{
    FakeTimerBackend *best = nullptr;
    for (FakeTimerBackend *t : s.timers) {
        if (t->_active && (!best || t->_due < best->_due || (t->_due == best->_due && t->_order < best->_order)))
            best = t;
    }
    return best;
}

}  // namespace

FakeTimerSource &FakeTimerSource::install(FakeClock *clock)
{
    auto fake = std::make_unique<FakeTimerSource>();
    FakeTimerSource &ref = *fake;
    ref._clock = clock;
    Platform::setTimerSource(std::move(fake));
    return ref;
}

FakeTimerSource::FakeTimerSource() : _state(std::make_shared<State>()) {}

std::unique_ptr<TimerBackend> FakeTimerSource::createTimer()
{
    return std::make_unique<FakeTimerBackend>(_state);
}

void FakeTimerSource::advance(qint64 ms)
{
    const std::shared_ptr<State> keep = _state;
    const qint64 target = _state->now + ms;
    for (;;) {
        FakeTimerBackend *t = nextDue(*_state);
        if (!t || t->_due > target)
            break;
        fireNext();
    }
    if (_clock)
        _clock->advance(target - _state->now);
    _state->now = target;
}

bool FakeTimerSource::fireNext()
{
    const std::shared_ptr<State> keep = _state;
    FakeTimerBackend *t = nextDue(*_state);
    if (!t)
        return false;
    if (_clock)
        _clock->advance(t->_due - _state->now);
    _state->now = t->_due;
    if (t->_singleShot) {
        t->_active = false;
    } else {
        // A zero interval still moves on, so a repeating 0 ms timer cannot stall advance().
        t->_due = _state->now + std::max(t->_interval, 1);
        t->_order = _state->nextOrder++;
    }
    if (t->fire)
        t->fire();  // may stop, restart or destroy the timer
    return true;
}

int FakeTimerSource::activeCount() const
{
    return int(
        std::count_if(_state->timers.begin(), _state->timers.end(), [](FakeTimerBackend *t) { return t->_active; }));
}

qint64 FakeTimerSource::elapsed() const
{
    return _state->now;
}
