#pragma once

#include "models/pending_update.h"
#include "services/download_state.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

// The update folder, the pending-update record and the shared download state.
// Static only; its state lasts for the process.
class DownloadService {
public:
    DownloadService() = delete;

    static inline const QString folderName = QStringLiteral("quillmoss-updates");
    static inline const QString recordName = QStringLiteral("pending-update.json");

    // Creates the update folder the first time; later calls do nothing. A failure
    // reaches the caller (and the next call tries again).
    static QCoro::Task<void> init();

    // "<per-user data folder>/quillmoss-updates", created with its parents when
    // missing and then remembered. Throws std::runtime_error when it cannot be made.
    static QString updateFolder();
    static QString pendingRecordPath() { return updateFolder() + QLatin1Char('/') + recordName; }
    // Points the update folder somewhere else (tests); empty looks it up again.
    static void setUpdateFolderForTests(const QString &folder);

    // The record, or none: silently when there is no file; with a logged line when
    // it cannot be read or is not a valid record (the file is left as it is).
    static QCoro::Task<std::optional<PendingUpdate>> checkPendingUpdate();
    // The record when it is for exactly `version` and its installer is there and not empty.
    static QCoro::Task<std::optional<PendingUpdate>> checkPendingUpdateForVersion(const QString &version);
    // Deletes the record and its installer, then clears the active state. Never
    // throws; a failure is logged and leaves the active state as it was.
    static QCoro::Task<void> clearPendingUpdate();

    // Forgets the active version and progress (the banner disappears).
    static void clearActive();
    static DownloadState &state();

    // Whether `path` names a file directly inside the update folder; only such a
    // file is ever deleted on behalf of a record.
    static bool isInUpdateFolder(const QString &path);
};
