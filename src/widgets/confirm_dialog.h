#pragma once

#include "widgets/app_dialog.h"

#include <QCoro/QCoroTask>

class QPushButton;

// Asks to confirm a deletion: "取消" closes with false, the red "删除" with true.
class ConfirmDialog : public AppDialog {
    Q_OBJECT
public:
    ConfirmDialog(QWidget *context, const QString &title, const QString &content);

    QPushButton *cancelButton() const { return _cancel; }
    QPushButton *confirmButton() const { return _confirm; }

private:
    QPushButton *_cancel;
    QPushButton *_confirm;
};

// True only when "删除" was pressed; any other way of closing gives false.
QCoro::Task<bool> showConfirm(QWidget *context, QString title, QString content);
