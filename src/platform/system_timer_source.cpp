/*
 * Wraps one QTimer per createTimer() call, so each timer is armed and stopped on its own.
 */
#include "platform/system_timer_source.h"

#include <QTimer>

namespace {

class QtTimerBackend : public TimerBackend {
public:
    QtTimerBackend()
    {
        _timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&_timer, &QTimer::timeout, [this] {
            // The owner sets `fire` after construction and may leave it empty; calling an empty
            // std::function would throw.
            if (fire)
                fire();
        });
    }
    void start(int ms, bool singleShot) override
    {
        _timer.setSingleShot(singleShot);
        _timer.start(ms);
    }
    void stop() override { _timer.stop(); }
    bool isActive() const override { return _timer.isActive(); }

private:
    QTimer _timer;
};

}  // namespace

std::unique_ptr<TimerBackend> SystemTimerSource::createTimer()
{
    return std::make_unique<QtTimerBackend>();
}
