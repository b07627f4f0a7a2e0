/*
 * Passes the calls of the update prompts on to two borrowed services and holds no update data
 * itself. Queries about the followed download read the download service's state object, actions go
 * to the service, and the state's signals are relayed, so a listener needs to connect to this
 * object alone. Most coroutine calls simply hand back the service's own task; the one that lends
 * out a local awaits the answer in its own frame.
 */
#include "providers/update_provider.h"

#include "services/download_service.h"
#include "services/download_state.h"
#include "services/update_service.h"

UpdateProvider::UpdateProvider(DownloadService &downloads, UpdateService &checks, QObject *parent)
    : QObject(parent), _downloads(downloads), _checks(checks)
{
    DownloadState &state = _downloads.state();
    // Signal to signal: no code runs in between, and Qt drops the connection when either object is
    // destroyed.
    connect(&state, &DownloadState::activeProgressChanged, this, &UpdateProvider::activeProgressChanged);
    connect(&state, &DownloadState::progressPublished, this, &UpdateProvider::progressPublished);
    connect(&state, &DownloadState::dialogVisibleChanged, this, &UpdateProvider::dialogVisibleChanged);
}

QCoro::Task<std::optional<UpdateInfo>> UpdateProvider::check()
{
    return _checks.check();
}

bool UpdateProvider::canHandOver() const
{
    return DownloadService::canHandOver();
}

QCoro::Task<std::optional<PendingUpdate>> UpdateProvider::pendingUpdateFor(QString version)
{
    // The service holds the version by reference: it lives in this frame until the answer.
    co_return co_await _downloads.checkPendingUpdateForVersion(version);
}

QCoro::Task<QString> UpdateProvider::startDownload(QString url, QString version, std::optional<qint64> expectedSize)
{
    // Derived in a statement of its own: C++ leaves the order of evaluating arguments open, so
    // inside the call below `url` might already have been moved from.
    QString fileName = DownloadService::fileNameFor(url);
    return _downloads.startDownload(std::move(url), std::move(fileName), std::move(version), expectedSize);
}

std::optional<DownloadProgress> UpdateProvider::progress(const QString &id) const
{
    return _downloads.getProgress(id);
}

void UpdateProvider::forgetProgress()
{
    _downloads.clearCache();
}

QCoro::Task<bool> UpdateProvider::installAndRestart()
{
    return _downloads.installPendingUpdateAndRestart();
}

// Copy the value to keep it across a change of the followed download.
const std::optional<DownloadProgress> &UpdateProvider::activeProgress() const
{
    return _downloads.state().activeProgress();
}

const std::optional<QString> &UpdateProvider::activeVersion() const
{
    return _downloads.state().activeVersion();
}

void UpdateProvider::clearActive()
{
    _downloads.clearActive();
}

bool UpdateProvider::dialogVisible() const
{
    return _downloads.state().dialogVisible();
}

void UpdateProvider::setDialogVisible(bool visible)
{
    _downloads.state().setDialogVisible(visible);
}
