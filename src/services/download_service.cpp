#include "services/download_service.h"

#include "services/api_client.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <stdexcept>

namespace {

struct FolderState {
    QString path;  // empty until looked up successfully
    bool initialized = false;
};

FolderState &folderState()
{
    static FolderState state;
    return state;
}

std::runtime_error fileError(const QString &what)
{
    return std::runtime_error(what.toStdString());
}

std::optional<PendingUpdate> readRecord()
{
    const QString path = DownloadService::pendingRecordPath();
    if (!QFileInfo::exists(path))
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw fileError(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    const QByteArray text = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw fileError(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    return PendingUpdate::fromJson(ApiClient::parseJson(text));
}

void removeFile(const QString &path)
{
    QFile file(path);
    if (!file.remove())
        throw fileError(QStringLiteral("cannot delete %1: %2").arg(path, file.errorString()));
}

}  // namespace

QString DownloadService::updateFolder()
{
    FolderState &state = folderState();
    if (!state.path.isEmpty())
        return state.path;
    const QString base = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (base.isEmpty())
        throw fileError(QStringLiteral("no per-user data folder"));
    const QString path = base + QLatin1Char('/') + folderName;
    if (!QDir().mkpath(path))
        throw fileError(QStringLiteral("cannot create %1").arg(path));
    state.path = path;
    return path;
}

void DownloadService::setUpdateFolderForTests(const QString &folder)
{
    FolderState &state = folderState();
    state.path = folder;
    state.initialized = false;
    if (!folder.isEmpty())
        QDir().mkpath(folder);
}

QCoro::Task<void> DownloadService::init()
{
    FolderState &state = folderState();
    if (state.initialized)
        co_return;
    updateFolder();
    state.initialized = true;
}

QCoro::Task<std::optional<PendingUpdate>> DownloadService::checkPendingUpdate()
{
    try {
        co_return readRecord();
    } catch (const std::exception &e) {
        qWarning().noquote() << "DownloadService checkPendingUpdate error:" << QString::fromUtf8(e.what());
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<PendingUpdate>> DownloadService::checkPendingUpdateForVersion(const QString &version)
{
    auto record = co_await checkPendingUpdate();
    if (!record || record->version != version)
        co_return std::nullopt;
    const QFileInfo installer(record->installPath);
    if (!installer.isFile() || installer.size() == 0)
        co_return std::nullopt;
    co_return record;
}

QCoro::Task<void> DownloadService::clearPendingUpdate()
{
    auto record = co_await checkPendingUpdate();
    try {
        const QString recordPath = pendingRecordPath();
        if (QFileInfo::exists(recordPath))
            removeFile(recordPath);
        if (record && QFileInfo(record->installPath).exists()) {
            // The record is outside input: it never makes us delete a file elsewhere.
            if (isInUpdateFolder(record->installPath))
                removeFile(record->installPath);
            else
                qWarning().noquote() << "DownloadService clearPendingUpdate: kept" << record->installPath
                                     << "(not in the update folder)";
        }
        clearActive();
    } catch (const std::exception &e) {
        qWarning().noquote() << "DownloadService clearPendingUpdate error:" << QString::fromUtf8(e.what());
    }
}

void DownloadService::clearActive()
{
    state().setActiveVersion(std::nullopt);
    state().setActiveProgress(std::nullopt);
}

DownloadState &DownloadService::state()
{
    static DownloadState state;
    return state;
}

bool DownloadService::isInUpdateFolder(const QString &path)
{
    const QFileInfo file(path);
    if (!file.isAbsolute() || file.fileName().isEmpty() || file.fileName() == QLatin1String(".")
        || file.fileName() == QLatin1String("..") || file.isDir())
        return false;
    QString folder;
    try {
        folder = QDir(updateFolder()).canonicalPath();
    } catch (const std::exception &) {
        return false;
    }
    // The parent folder, with links and ".." resolved, must be the update folder
    // itself; a link named there is removed as a link, its target untouched.
    const QString parent = QDir(file.absolutePath()).canonicalPath();
    return !folder.isEmpty() && parent == folder;
}
