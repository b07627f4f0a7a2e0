#pragma once

#include <functional>
#include <memory>

// One armed-or-idle timer. The owner gets `fire` called when it runs out.
class TimerBackend {
public:
    virtual ~TimerBackend() = default;
    // Arms the timer for `ms` (re-arms a running one). A repeating timer re-arms itself.
    virtual void start(int ms, bool singleShot) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;

    std::function<void()> fire;
};

// Where timers get their time from: the event loop (SystemTimerSource) or a
// test's fake, which fires them when the test moves time on.
class TimerSource {
public:
    virtual ~TimerSource() = default;
    virtual std::unique_ptr<TimerBackend> createTimer() = 0;
};
