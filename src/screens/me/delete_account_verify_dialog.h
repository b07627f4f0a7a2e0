#pragma once

#include "platform/app_timer.h"
#include "widgets/app_dialog.h"

#include <QCoro/QCoroTask>

class AuthProvider;
class DebugCodeNotice;
class ProgressSpinner;
class QLabel;
class QLineEdit;
class QPushButton;

// "手机验证": deleting an account that has a bound phone. The user asks for a
// code sent to that phone, types it and confirms once more; the dialog is
// accepted when the account is gone. Its state (busy, countdown) starts afresh
// with every dialog.
class DeleteAccountVerifyDialog : public AppDialog {
    Q_OBJECT
public:
    static constexpr int countdownTickMs = 1000;
    static constexpr int countdownSeconds = 60;
    static constexpr int codeLength = 6;
    // What both deletion warnings say.
    static inline const QString warningText =
        QStringLiteral("注销后将删除该账号及名下所有数据（联系人、任务、记账记录等），此操作不可恢复。确定要注销吗？");

    DeleteAccountVerifyDialog(QWidget *context, AuthProvider &auth, QString phone);

    bool isBusy() const { return _busy; }
    int countdown() const { return _countdown; }
    QLabel *phoneLabel() const { return _phoneLabel; }
    QLineEdit *codeField() const { return _code; }
    QPushButton *cancelButton() const { return _cancel; }
    QPushButton *codeButton() const { return _codeButton; }
    QPushButton *verifyButton() const { return _verify; }

private:
    void _connectActions();
    QCoro::Task<void> requestCode();
    QCoro::Task<void> verifyAndDelete();
    void setBusy(bool busy);
    void tick();
    void refresh();

    AuthProvider &_auth;
    QString _phone;
    QLabel *_phoneLabel;
    QLineEdit *_code;
    QPushButton *_cancel;
    QPushButton *_codeButton;
    DebugCodeNotice *_notice;
    QPushButton *_verify;
    ProgressSpinner *_codeSpinner;
    ProgressSpinner *_verifySpinner;
    bool _busy = false;
    int _countdown = 0;
    AppTimer _ticker;
};
