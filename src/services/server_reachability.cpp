/*
 * Keeps one process-wide flag for whether the server answers, and posts cameBack() through the
 * event loop when an answer ends an unanswered spell.
 */
#include "services/server_reachability.h"

#include <QMetaObject>

Q_GLOBAL_STATIC(ServerReachability, reachability)

ServerReachability &ServerReachability::instance()
{
    return *reachability();
}

void ServerReachability::noteAnswered(quint64 since)
{
    if (_reachable || since != _epoch)
        return;
    _reachable = true;
    const quint64 epoch = _epoch;
    QMetaObject::invokeMethod(
        this,
        [this, epoch] {
        // Queued at epoch 0 and then reset to 1, the comparison fails and no signal goes out.
        if (epoch == _epoch)
            Q_EMIT cameBack();
        },
        Qt::QueuedConnection);
}

void ServerReachability::noteUnanswered(quint64 since)
{
    if (since == _epoch)
        _reachable = false;
}

void ServerReachability::resetForTesting()
{
    _reachable = true;
    ++_epoch;
}
