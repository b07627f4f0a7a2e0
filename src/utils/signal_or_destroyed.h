#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <coroutine>

// co_await SignalOrDestroyed(object, &T::signal) resumes at the first of that
// signal or the object's destruction, whichever comes first; at once when the
// object is already gone. QCoro's own signal awaiter is bound to the object and
// so never resumes once the object is destroyed. The coroutine resumes from the
// event loop, never inside the emission: a destructor may be the emitter.
template <typename T, typename Signal>
class SignalOrDestroyed {
public:
    SignalOrDestroyed(T *object, Signal signal) : _object(object), _signal(signal) {}
    // The coroutine machinery may copy the awaiter before it suspends; a copy
    // starts unconnected.
    SignalOrDestroyed(const SignalOrDestroyed &other) : _object(other._object), _signal(other._signal) {}
    SignalOrDestroyed &operator=(const SignalOrDestroyed &) = delete;
    ~SignalOrDestroyed() { disconnect(); }

    bool await_ready() const noexcept { return _object.isNull(); }

    void await_suspend(std::coroutine_handle<> handle)
    {
        auto fire = [this, handle] {
            if (_fired)
                return;
            _fired = true;
            disconnect();
            QTimer::singleShot(0, [handle] { handle.resume(); });
        };
        _onSignal = QObject::connect(_object.data(), _signal, fire);
        _onDestroyed = QObject::connect(_object.data(), &QObject::destroyed, fire);
    }

    void await_resume() const noexcept {}

private:
    void disconnect()
    {
        QObject::disconnect(_onSignal);
        QObject::disconnect(_onDestroyed);
    }

    QPointer<T> _object;
    Signal _signal;
    QMetaObject::Connection _onSignal;
    QMetaObject::Connection _onDestroyed;
    bool _fired = false;
};
