#pragma once

#include <QObject>
#include <QPointer>

#include <memory>
#include <utility>

class TimerBackend;

// A QTimer-like timer that runs on the platform's timer source, so tests can move
// time on instead of waiting for it. The source in place when the timer is made is
// the one it keeps.
class AppTimer : public QObject {
    Q_OBJECT
public:
    explicit AppTimer(QObject *parent = nullptr);
    ~AppTimer() override;

    void setInterval(int ms) { _interval = ms; }
    int interval() const { return _interval; }
    void setSingleShot(bool singleShot) { _singleShot = singleShot; }
    bool isSingleShot() const { return _singleShot; }

    void start();
    void start(int ms);
    void stop();
    bool isActive() const;

    // Calls `fn` once after `ms` unless `context` is gone by then.
    template <typename Fn>
    static void singleShot(int ms, QObject *context, Fn fn)
    {
        auto *timer = new AppTimer(context);
        timer->setSingleShot(true);
        QObject::connect(timer, &AppTimer::timeout, context, [timer, fn = std::move(fn)]() mutable {
            timer->deleteLater();
            fn();
        });
        timer->start(ms);
    }

Q_SIGNALS:
    void timeout();

private:
    std::unique_ptr<TimerBackend> _backend;
    int _interval = 0;
    bool _singleShot = false;
};
