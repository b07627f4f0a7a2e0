#pragma once

#include <QCoro/QCoroTask>
#include <QEventLoop>
#include <QTimer>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <type_traits>

namespace test {

// Longer waits under valgrind, where everything runs many times slower.
inline int scaledWait(int ms)
{
    return qEnvironmentVariableIsSet("QUILLMOSS_SLOW_TIMERS") ? ms * 8 : ms;
}

// Runs the event loop until the task finishes and returns its value, or rethrows
// its exception. A task still running after `timeoutMs` aborts the process: its
// frame points into this function, so there is no safe way to carry on.
template <typename T>
T await(QCoro::Task<T> task, int timeoutMs = 15000)
{
    timeoutMs = scaledWait(timeoutMs);
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
    std::exception_ptr error;
    bool done = false;
    QEventLoop loop;
    auto runner = [&]() -> QCoro::Task<void> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(task);
            } else {
                auto v = co_await std::move(task);
                value = std::move(v);
            }
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
        loop.quit();
    };
    auto running = runner();
    if (!done) {
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, &loop, [&] {
            std::fprintf(stderr, "test::await: task did not finish within %d ms\n", timeoutMs);
            std::fflush(stderr);
            std::abort();
        });
        guard.start(timeoutMs);
        loop.exec();
    }
    if (error)
        std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*value);
}

// Runs the event loop for a while (lets timers and replies arrive).
void spin(int ms);

// Runs the event loop until `pred` holds or `timeoutMs` passes; returns pred().
template <typename Pred>
bool spinUntil(Pred pred, int timeoutMs = 5000)
{
    timeoutMs = scaledWait(timeoutMs);
    QEventLoop loop;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (pred())
            loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    tick.start(5);
    if (!pred())
        loop.exec();
    return pred();
}

}  // namespace test
