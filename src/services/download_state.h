#pragma once

#include "models/download_progress.h"

#include <QObject>
#include <QString>

#include <optional>

// The observable state of the background download that the progress banner and
// the download dialog share.
class DownloadState : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The last published value; none at start and after a clear.
    const std::optional<DownloadProgress> &activeProgress() const { return _activeProgress; }
    void setActiveProgress(std::optional<DownloadProgress> progress);

    // Whether the download dialog is showing (the dialog sets it).
    bool dialogVisible() const { return _dialogVisible; }
    void setDialogVisible(bool visible);

    // The version being downloaded or ready to install.
    const std::optional<QString> &activeVersion() const { return _activeVersion; }
    void setActiveVersion(std::optional<QString> version) { _activeVersion = std::move(version); }

    // Hands `progress` to the progressPublished listeners from the event loop,
    // after the publishing step has finished.
    void postProgress(const DownloadProgress &progress);

Q_SIGNALS:
    void activeProgressChanged();
    // Every published value of every download; listeners filter by id.
    void progressPublished(const DownloadProgress &progress);
    void dialogVisibleChanged(bool visible);

private:
    std::optional<DownloadProgress> _activeProgress;
    std::optional<QString> _activeVersion;
    bool _dialogVisible = false;
};
