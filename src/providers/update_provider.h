#pragma once

#include "models/download_progress.h"
#include "models/pending_update.h"
#include "models/update_info.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <optional>

class DownloadService;
class UpdateService;

// The update check and the installer download as the update prompts and the
// progress banner use them. The download and its state belong to the service:
// every store over it shows the same one, and its signals pass on the state's
// changes and every published value, failures included.
class UpdateProvider : public QObject {
    Q_OBJECT
public:
    // The services outlive the store.
    UpdateProvider(DownloadService &downloads, UpdateService &checks, QObject *parent = nullptr);

    // The server's offer; none for every failure. Never throws.
    QCoro::Task<std::optional<UpdateInfo>> check();

    // Whether an installer could be run here at all; where it cannot, none is fetched.
    bool canHandOver() const;
    // The installer already on disk for exactly `version`.
    QCoro::Task<std::optional<PendingUpdate>> pendingUpdateFor(QString version);
    // Starts downloading the installer at `url` (or joins the running download
    // of `version`) and yields its id at once; its values come as
    // progressPublished. Never throws.
    QCoro::Task<QString> startDownload(QString url, QString version, std::optional<qint64> expectedSize);
    // The last value published under `id`.
    std::optional<DownloadProgress> progress(const QString &id) const;
    // Forgets the stored values of every download (before a retry).
    void forgetProgress();
    // Hands over to the verified installer and quits; false when there is
    // nothing that may be installed. Failures to start it are thrown.
    QCoro::Task<bool> installAndRestart();

    // The download the banner follows, and its version; none when there is none.
    const std::optional<DownloadProgress> &activeProgress() const;
    const std::optional<QString> &activeVersion() const;
    // Forgets the followed download (the banner disappears).
    void clearActive();
    // Whether the download dialog is showing; the banner steps aside meanwhile.
    bool dialogVisible() const;
    void setDialogVisible(bool visible);

Q_SIGNALS:
    void activeProgressChanged();
    // Every published value of every download; listeners filter by id.
    void progressPublished(const DownloadProgress &progress);
    void dialogVisibleChanged(bool visible);

private:
    DownloadService &_downloads;
    UpdateService &_checks;
};
