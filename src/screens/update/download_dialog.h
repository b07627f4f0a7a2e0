#pragma once

#include "models/download_progress.h"
#include "models/update_info.h"
#include "screens/update/update_styles.h"
#include "widgets/app_dialog.h"

#include <QCoro/QCoroTask>
#include <QMetaObject>

#include <optional>

class IconView;
class LinearProgress;
class ProgressSpinner;
class QHBoxLayout;
class QLabel;
class QPushButton;
class UpdateProvider;

// The update prompt with a download address: it downloads the installer (or
// reuses the one already on disk for this version), shows the progress and
// hands over to the installer. A forced dialog cannot be closed until a hand-over
// has failed (the update then has to be installed another way); a dialog that is
// not forced can go on in the background, where the progress banner takes over.
class DownloadDialog : public AppDialog {
    Q_OBJECT
public:
    DownloadDialog(QWidget *context, UpdateProvider &updates, const UpdateInfo &info, bool forced,
                   const theme::DownloadDialogStyle &st = st::downloadDialog);
    ~DownloadDialog() override;

    const std::optional<DownloadProgress> &progress() const { return _progress; }
    bool isInstalling() const { return _installing; }

    // "1023 B", "1.5 KB", "5.5 MB".
    static QString formatSize(qint64 bytes);
    // What the user is told where the update cannot be installed from here.
    static QString manualInstallText();

public Q_SLOTS:
    void done(int result) override;
    void reject() override;

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    QCoro::Task<void> init();
    QCoro::Task<void> startDownload();
    void retry();
    QCoro::Task<void> installAndRestart();
    void follow(const QString &id);
    void showProgress(const DownloadProgress &progress);
    void closeDialog();
    void refresh();
    QHBoxLayout *_makeTitleRow(bool forced);
    void _buildInfo(const QString &notes);
    void _buildActions(bool forced);
    void _refreshTitle(bool completed, bool failed);
    void _refreshStatus(bool completed, bool failed, bool downloading);
    void _refreshButtons(bool completed, bool failed, bool downloading);
    // A failed hand-over never leaves the user locked in, forced or not.
    bool canClose() const { return (!_forced || _handOverFailed) && !_installing; }

    const theme::DownloadDialogStyle &_st;
    UpdateProvider &_updates;
    QString _url;
    QString _latest;
    std::optional<qint64> _size;
    bool _forced;
    std::optional<DownloadProgress> _progress;
    QMetaObject::Connection _subscription;
    bool _installing = false;
    bool _handOverFailed = false;
    bool _closed = false;

    IconView *_icon;
    QLabel *_title;
    QPushButton *_close = nullptr;
    LinearProgress *_bar;
    QLabel *_status;
    QPushButton *_later = nullptr;
    QPushButton *_background = nullptr;
    QPushButton *_dismiss = nullptr;
    QPushButton *_retry;
    QPushButton *_install;
    ProgressSpinner *_spinner;
};

// Opens the download dialog for `info` (which has a download address) and
// completes when it is closed.
QCoro::Task<void> showDownloadDialog(QWidget *context, UpdateProvider &updates, UpdateInfo info, bool forced);
