#pragma once

#include "models/update_info.h"
#include "widgets/app_dialog.h"

#include <QCoro/QCoroTask>

class UpdateProvider;

// The plain update prompt: versions, notes and, without a download address or
// where this system cannot run an installer, a warning. A forced notice cannot be
// dismissed, only closed with its button, after which the application goes on.
class UpdateNoticeDialog : public AppDialog {
    Q_OBJECT
public:
    UpdateNoticeDialog(QWidget *context, const UpdateProvider &updates, const UpdateInfo &info, bool forced);

public Q_SLOTS:
    void reject() override;

private:
    bool _forced;
};

// Opens the update prompt for `info` and completes when it is closed: the
// download dialog when there is a download address and an installer could be
// run here, else the plain notice.
QCoro::Task<void> showUpdateDialog(QWidget *context, UpdateProvider &updates, UpdateInfo info, bool forced);
