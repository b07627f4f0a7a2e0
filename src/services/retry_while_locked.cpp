/*
 * Pauses a coroutine on a one-shot timer without blocking the thread, and logs failed saves caused
 * by a full disk.
 */
#include "services/retry_while_locked.h"

#include "platform/app_timer.h"
#include "utils/signal_or_destroyed.h"

#include <QDebug>

QCoro::Task<void> pauseOnTimers(int ms)
{
    // Lives in the coroutine frame until the wait ends.
    AppTimer timer;
    timer.setSingleShot(true);
    timer.start(ms);
    co_await SignalOrDestroyed(&timer, &AppTimer::timeout);
}

void logFailedSave(const DatabaseError &error)
{
    if (error.kind() == DatabaseError::Kind::full)
        qWarning().noquote() << "LocalDatabase: the disk is full, a save is not kept:" << error.message();
}
