#include "services/pending_update_cleanup.h"

#include "config/app_version.h"
#include "models/version.h"
#include "services/download_service.h"

#include <QDebug>

#include <exception>

namespace {

QCoro::Task<void> cleanup()
{
    auto record = co_await DownloadService::checkPendingUpdate();
    if (!record || compareVersions(record->version, appVersion) > 0)
        co_return;
    qInfo().noquote() << "QuillMoss: clearing stale pending update" << record->version;
    co_await DownloadService::clearPendingUpdate();
}

}  // namespace

QCoro::Task<void> cleanupPendingUpdate()
{
    try {
        co_await cleanup();
    } catch (const std::exception &e) {
        qWarning().noquote() << "QuillMoss: pending update cleanup error:" << QString::fromUtf8(e.what());
    } catch (...) {
        qWarning().noquote() << "QuillMoss: pending update cleanup error: unknown error";
    }
}
