/*
 * Forwards starting, stopping and state to a backend and turns its fire callback into timeout().
 */
#include "platform/app_timer.h"

#include "platform/platform.h"
#include "platform/timer_source.h"

AppTimer::AppTimer(QObject *parent) : QObject(parent), _backend(Platform::timerSource().createTimer())
{
    _backend->fire = [this] { Q_EMIT timeout(); };
}

AppTimer::~AppTimer() = default;

void AppTimer::start()
{
    // Interval and mode are handed over here, so changing either takes effect at the next start().
    _backend->start(_interval, _singleShot);
}

void AppTimer::start(int ms)
{
    _interval = ms;
    start();
}

void AppTimer::stop()
{
    _backend->stop();
}

bool AppTimer::isActive() const
{
    return _backend->isActive();
}
