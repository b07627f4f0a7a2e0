#pragma once

#include "platform/app_timer.h"

#include <QCoro/QCoroTask>
#include <QWidget>

class AppStores;
class AsyncSubmitButton;
class DebugCodeNotice;
class ProgressSpinner;
class QLabel;
class QPushButton;
class QVBoxLayout;
class TextFormField;

// "修改密码": a new password, proven by the current password, or by an SMS code
// sent to the bound phone when the account has one. A successful change signs
// the user out and the sign-in page takes this page's place.
class ChangePasswordScreen : public QWidget {
    Q_OBJECT
public:
    explicit ChangePasswordScreen(AppStores &stores, QWidget *parent = nullptr);
    ~ChangePasswordScreen() override;

    // Pushes the page over `context`'s page and completes when it closes (or is
    // destroyed); at once when `context` stands in no navigator.
    static QCoro::Task<void> open(QWidget *context, AppStores &stores);

    QString boundPhone() const { return _boundPhone; }
    bool hasPhone() const { return !_boundPhone.isEmpty(); }
    int countdown() const { return _countdown; }
    bool isSendingCode() const { return _sendingCode; }
    bool isSubmitting() const { return _submitting; }
    int strengthScore() const { return _strengthScore; }

    // The countdown's tick (tests move a fake timer source on by it).
    static constexpr int countdownTickMs = 1000;

Q_SIGNALS:
    // Once, when the page closes for any reason (from the destructor at the latest).
    void closed();

private:
    void _addPasswordFields(QVBoxLayout *column);
    TextFormField *passwordField(const QString &label, const QString &hint, const char *name, QWidget **row);
    QWidget *buildCodeField();
    QWidget *buildStrengthIndicator();
    void setBoundPhone(const QString &phone);
    void refreshCodeButton();
    void refreshStrength();
    void tick();

    QCoro::Task<void> refreshUser();
    QCoro::Task<void> sendCode();
    QCoro::Task<void> submit();
    void leave();

    AppStores &_stores;
    QString _boundPhone;
    int _countdown = 0;
    bool _sendingCode = false;
    bool _submitting = false;
    bool _closed = false;
    int _strengthScore = 0;
    AppTimer _countdownTimer;

    QLabel *_phoneLine = nullptr;
    QWidget *_codeRow = nullptr;
    TextFormField *_code = nullptr;
    QPushButton *_codeButton = nullptr;
    DebugCodeNotice *_notice = nullptr;
    ProgressSpinner *_codeSpinner = nullptr;
    QWidget *_oldRow = nullptr;
    TextFormField *_old = nullptr;
    TextFormField *_new = nullptr;
    TextFormField *_confirm = nullptr;
    QWidget *_strength = nullptr;
    QList<QWidget *> _segments;
    QLabel *_strengthWord = nullptr;
    AsyncSubmitButton *_submit = nullptr;
};
