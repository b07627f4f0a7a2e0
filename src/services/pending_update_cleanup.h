#pragma once

#include <QCoro/QCoroTask>

class DownloadService;

// Start-up step: a pending installer for a version not newer than the running one
// is of no further use, so it and its record are deleted. Never throws.
QCoro::Task<void> cleanupPendingUpdate(DownloadService &downloads);
