#include "providers/update_provider.h"

#include "services/download_service.h"
#include "services/download_state.h"
#include "services/update_service.h"

UpdateProvider::UpdateProvider(QObject *parent) : QObject(parent)
{
    DownloadState &state = DownloadService::state();
    connect(&state, &DownloadState::activeProgressChanged, this, &UpdateProvider::activeProgressChanged);
    connect(&state, &DownloadState::progressPublished, this, &UpdateProvider::progressPublished);
    connect(&state, &DownloadState::dialogVisibleChanged, this, &UpdateProvider::dialogVisibleChanged);
}

QCoro::Task<std::optional<UpdateInfo>> UpdateProvider::check()
{
    return UpdateService::check();
}

bool UpdateProvider::canHandOver() const
{
    return DownloadService::canHandOver();
}

QCoro::Task<std::optional<PendingUpdate>> UpdateProvider::pendingUpdateFor(QString version)
{
    // The service holds the version by reference: it lives in this frame until the answer.
    co_return co_await DownloadService::checkPendingUpdateForVersion(version);
}

QCoro::Task<QString> UpdateProvider::startDownload(QString url, QString version, std::optional<qint64> expectedSize)
{
    QString fileName = DownloadService::fileNameFor(url);
    return DownloadService::startDownload(std::move(url), std::move(fileName), std::move(version), expectedSize);
}

std::optional<DownloadProgress> UpdateProvider::progress(const QString &id) const
{
    return DownloadService::getProgress(id);
}

void UpdateProvider::forgetProgress()
{
    DownloadService::clearCache();
}

QCoro::Task<bool> UpdateProvider::installAndRestart()
{
    return DownloadService::installPendingUpdateAndRestart();
}

const std::optional<DownloadProgress> &UpdateProvider::activeProgress() const
{
    return DownloadService::state().activeProgress();
}

const std::optional<QString> &UpdateProvider::activeVersion() const
{
    return DownloadService::state().activeVersion();
}

void UpdateProvider::clearActive()
{
    DownloadService::clearActive();
}

bool UpdateProvider::dialogVisible() const
{
    return DownloadService::state().dialogVisible();
}

void UpdateProvider::setDialogVisible(bool visible)
{
    DownloadService::state().setDialogVisible(visible);
}
