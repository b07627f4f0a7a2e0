/*
 * Both setters store the new value before they emit, so a slot that reads it back sees the new
 * state; postProgress() stores nothing and only queues its signal.
 */
#include "services/download_state.h"

#include <QMetaObject>

void DownloadState::setActiveProgress(std::optional<DownloadProgress> progress)
{
    // Every published value notifies, even one equal to the last.
    if (!progress && !_activeProgress)
        return;
    _activeProgress = std::move(progress);
    Q_EMIT activeProgressChanged();
}

void DownloadState::setDialogVisible(bool visible)
{
    if (visible == _dialogVisible)
        return;
    _dialogVisible = visible;
    Q_EMIT dialogVisibleChanged(visible);
}

void DownloadState::postProgress(const DownloadProgress &progress)
{
    // Captured by value, because the caller's object may be gone when the event loop runs this.
    QMetaObject::invokeMethod(
        this, [this, progress] { Q_EMIT progressPublished(progress); }, Qt::QueuedConnection);
}
