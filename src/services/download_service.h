#pragma once

#include "models/pending_update.h"
#include "services/download_state.h"
#include "services/download_transfer.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

// The installer download, the update folder, the pending-update record, the
// download state every update store shows and the hand-over to a verified
// installer. One per run (AppServices owns it); a test makes its own.
class DownloadService {
public:
    DownloadService();
    DownloadService(const DownloadService &) = delete;
    DownloadService &operator=(const DownloadService &) = delete;
    ~DownloadService();

    static inline const QString folderName = QStringLiteral("quillmoss-updates");
    static inline const QString recordName = QStringLiteral("pending-update.json");
    static inline const QString scriptName = QStringLiteral("quillmoss-update.ps1");
    static inline const QString fallbackFileName = QStringLiteral("quillmoss-update");

    // Creates the update folder the first time; later calls do nothing. A failure
    // reaches the caller (and the next call tries again).
    QCoro::Task<void> init();

    // "<per-user data folder>/quillmoss-updates", created with its parents when
    // missing and then remembered. Throws std::runtime_error when it cannot be made.
    QString updateFolder();
    QString pendingRecordPath() { return updateFolder() + QLatin1Char('/') + recordName; }
    // Points the update folder somewhere else (tests); empty looks it up again.
    void setUpdateFolderForTests(const QString &folder);
    // The most an installer that states no size may hold (tests lower it).
    void setUnstatedCeiling(qint64 bytes) { _unstatedCeiling = bytes; }

    // The record, or none: silently when there is no file; with a logged line when
    // it cannot be read or is not a valid record (the file is left as it is).
    QCoro::Task<std::optional<PendingUpdate>> checkPendingUpdate();
    // The record when it is for exactly `version` and its installer is there and not empty.
    QCoro::Task<std::optional<PendingUpdate>> checkPendingUpdateForVersion(const QString &version);
    // Deletes the record and its installer, then clears the active state. Never
    // throws; a failure is logged and leaves the active state as it was.
    QCoro::Task<void> clearPendingUpdate();

    // The installer's file name for a download URL: the last segment of its
    // encoded path when that is a plain, harmless Windows file name, else
    // "quillmoss-update".
    static QString fileNameFor(const QString &url);
    // Only http and https addresses are downloaded.
    static bool isDownloadUrl(const QString &url);

    // Starts downloading `url` into `fileName` in the update folder and yields the
    // download's id at once; the progress is published, failures included. While
    // a download of the same version into the same file runs, that one's id is
    // yielded instead of starting a second. Never throws.
    QCoro::Task<QString> startDownload(QString url, QString fileName, QString version,
                                       std::optional<qint64> expectedSize);
    // The last value published under `id`.
    std::optional<DownloadProgress> getProgress(const QString &id);
    // Forgets the stored values of every download.
    void clearCache();
    // The id of the download of `version` that is still running.
    std::optional<QString> runningDownloadFor(const QString &version);

    // False when there is nothing that may be installed: no record, an installer
    // that is missing or outside the update folder, or a signature that is not
    // trusted or not the running program's publisher (record and installer are
    // then removed). Otherwise writes the hand-over script, starts it detached and
    // asks the application to quit, then yields true. Failures to write or start
    // the script are thrown.
    QCoro::Task<bool> installPendingUpdateAndRestart();
    // Whether a hand-over can run on this system at all: a signature check that
    // can pass and a script host to start. Where it cannot, no installer is
    // fetched; the prompt says the update has to be installed another way.
    static bool canHandOver();
    QString scriptPath() { return updateFolder() + QLatin1Char('/') + scriptName; }

    // How the application ends after the hand-over started (tests replace it).
    // The default waits `exitDelayMs` and quits the event loop, so that main()
    // returns and closes the cache normally.
    void setExitHandler(std::function<void()> handler);
    int exitDelayMs = 300;

    // Forgets the active version and progress (the banner disappears).
    void clearActive();
    DownloadState &state();

    // Whether `path` names a file directly inside the update folder; only such a
    // file is ever deleted on behalf of a record.
    bool isInUpdateFolder(const QString &path);

private:
    void publish(const DownloadProgress &progress);
    QString newDownloadId();
    std::optional<PendingUpdate> readRecord();
    void writePendingUpdate(const QString &version, const QString &installPath);
    void defaultExit() const;

    QString _folder;  // empty until looked up successfully
    bool _initialized = false;
    QHash<QString, DownloadProgress> _progress;
    QPointer<DownloadTransfer> _running;
    qint64 _lastIdMs = 0;
    qint64 _unstatedCeiling = DownloadTransfer::unstatedCeilingBytes;
    std::function<void()> _exit;
    DownloadState _state;
};
