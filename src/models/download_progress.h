#pragma once

#include <QString>

#include <optional>

enum class DownloadStatus { downloading, completed, failed };

// One published state of a download.
struct DownloadProgress {
    QString id;  // "http_<ms since the epoch>", or "pending:<version>" for a ready installer
    DownloadStatus status = DownloadStatus::downloading;
    int percent = 0;
    qint64 receivedBytes = 0;
    std::optional<qint64> totalBytes;

    bool operator==(const DownloadProgress &) const = default;
};
