/*
 * Looks up the recorded pending update and clears it unless its version is newer than the running
 * one; the outer function turns every exception into a log line.
 */
#include "services/pending_update_cleanup.h"

#include "config/app_version.h"
#include "models/version.h"
#include "services/download_service.h"

#include <QDebug>

#include <exception>

namespace {

QCoro::Task<void> cleanup(DownloadService &downloads)
{
    auto record = co_await downloads.checkPendingUpdate();
    // An equal version compares as 0 and is cleared as well: that update is already running.
    if (!record || compareVersions(record->version, appVersion) > 0)
        co_return;
    qInfo().noquote() << "QuillMoss: clearing stale pending update" << record->version;
    co_await downloads.clearPendingUpdate();
}

}  // namespace

QCoro::Task<void> cleanupPendingUpdate(DownloadService &downloads)
{
    try {
        co_await cleanup(downloads);
    } catch (const std::exception &e) {
        qWarning().noquote() << "QuillMoss: pending update cleanup error:" << QString::fromUtf8(e.what());
    } catch (...) {
        qWarning().noquote() << "QuillMoss: pending update cleanup error: unknown error";
    }
}
