#pragma once

#include "platform/timer_source.h"

// Timers of the event loop (QTimer).
class SystemTimerSource : public TimerSource {
public:
    std::unique_ptr<TimerBackend> createTimer() override;
};
