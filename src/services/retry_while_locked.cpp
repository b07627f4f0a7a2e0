#include "services/retry_while_locked.h"

#include "platform/app_timer.h"
#include "utils/signal_or_destroyed.h"

QCoro::Task<void> pauseOnTimers(int ms)
{
    AppTimer timer;
    timer.setSingleShot(true);
    timer.start(ms);
    co_await SignalOrDestroyed(&timer, &AppTimer::timeout);
}
