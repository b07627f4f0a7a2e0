#pragma once

#include "utils/json/exceptions.h"

#include <QCoro/QCoroTask>

#include <type_traits>

// Another process may hold the cache file's write lock for a while (a second
// window, a backup tool). A statement waits only LocalDatabase::busyTimeoutMs
// for it, on the UI thread; a save that still meets the lock waits here on the
// platform's timers, with the window painting, and tries again.
inline constexpr int lockedRetryDelayMs = 250;
// About five seconds of patience in all; then the lock's failure goes to the caller.
inline constexpr int lockedTries = 20;

// Resumes after `ms` on the platform's timer source.
QCoro::Task<void> pauseOnTimers(int ms);

// Logs a failure that no try again mends and that the user should know the
// cause of (a full disk); the caller still gets it.
void logFailedSave(const DatabaseError &error);

// Runs `write` (a call into the cache) until it does not fail on a lock, at
// most lockedTries times. Other failures, and the last lock failure, are thrown
// at once, before any timer is started.
template <typename Write>
QCoro::Task<std::invoke_result_t<Write &>> retryWhileLocked(Write &write)
{
    for (int attempt = 1;; ++attempt) {
        try {
            if constexpr (std::is_void_v<std::invoke_result_t<Write &>>) {
                write();
                co_return;
            } else {
                co_return write();
            }
        } catch (const DatabaseError &error) {
            if (!error.isLocked() || attempt >= lockedTries) {
                logFailedSave(error);
                throw;
            }
        }
        co_await pauseOnTimers(lockedRetryDelayMs);
    }
}
