/*
 * Takes an SMS code sent to the bound phone and, after one more confirmation, deletes the account
 * and logs out. Requesting a code and deleting share the _busy flag, so one excludes the other,
 * and refresh() derives both buttons from that flag and the countdown. Both actions are coroutines
 * started by clicks; after a wait they stop if the dialog is destroyed or no longer visible.
 * Failures are shown over the dialog, which stays open for another try.
 */
#include "screens/me/delete_account_verify_dialog.h"

#include "providers/auth_provider.h"
#include "screens/me/account_styles.h"
#include "screens/me/debug_code_notice.h"
#include "utils/detached_task.h"
#include "utils/phone_mask.h"
#include "widgets/app_toast.h"
#include "widgets/decision_dialog.h"
#include "widgets/progress_spinner.h"
#include "widgets/theme/icons.h"
#include "widgets/toast_host.h"
#include "widgets/ui_context.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

const theme::DeleteAccountVerifyDialogStyle &kSt = st::deleteAccountVerifyDialog;

// A spinner centred on a button, shown in place of its text while busy.
ProgressSpinner *spinnerOn(QPushButton *button, const QColor &color)
{
    auto *spinner = new ProgressSpinner(kSt.spinner, kSt.spinnerStroke, color, button);
    auto *box = new QHBoxLayout(button);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(spinner, 0, Qt::AlignCenter);
    // Hidden until refresh() shows it; the layout keeps it centred when the button's size changes.
    spinner->hide();
    return spinner;
}

}  // namespace

DeleteAccountVerifyDialog::DeleteAccountVerifyDialog(QWidget *context, AuthProvider &auth, QString phone)
    : AppDialog(context, QStringLiteral("手机验证")), _auth(auth), _phone(std::move(phone))
{
    setObjectName(QStringLiteral("deleteVerifyDialog"));
    // Its messages show over it while it stays open.
    ToastHost::keepBarsIn(this);
    setHeadingIcon(icons::glyph(icons::Icon::Sms), palette::amber);

    _phoneLabel = new QLabel(QStringLiteral("已绑定手机号：") + maskPhone(_phone), panel());
    _phoneLabel->setObjectName(QStringLiteral("boundPhone"));
    _phoneLabel->setTextFormat(Qt::PlainText);
    _phoneLabel->setFont(theme::font(kSt.phone, ui::fontScale(context)));
    body()->addWidget(_phoneLabel);
    body()->addSpacing(theme::metrics::space16);

    _code = new QLineEdit(panel());
    _code->setObjectName(QStringLiteral("codeField"));
    _code->setPlaceholderText(QStringLiteral("请输入验证码"));
    _code->setMaxLength(codeLength);
    // Lets only digits be typed but accepts a short text; verifyAndDelete() checks the length.
    _code->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), _code));
    _code->setInputMethodHints(Qt::ImhDigitsOnly);
    body()->addWidget(_code);
    _notice = new DebugCodeNotice(panel());
    body()->addWidget(_notice);

    _cancel = addAction(QStringLiteral("取消"));
    _cancel->setObjectName(QStringLiteral("cancelButton"));
    _codeButton = addAction(QStringLiteral("获取验证码"));
    _codeButton->setObjectName(QStringLiteral("codeButton"));
    _verify = addAction(QStringLiteral("验证并注销"), theme::ButtonVariant::Filled);
    _verify->setObjectName(QStringLiteral("verifyButton"));
    _codeSpinner = spinnerOn(_codeButton, palette::primary);
    _verifySpinner = spinnerOn(_verify, palette::onPrimary);

    _connectActions();
    _ticker.setInterval(countdownTickMs);
    connect(&_ticker, &AppTimer::timeout, this, &DeleteAccountVerifyDialog::tick);
    // Stops the ticks however the dialog ends, since the closed object may live on for a while.
    connect(this, &QDialog::finished, &_ticker, &AppTimer::stop);
    // Needs the buttons and spinners above, and gives them their first state.
    refresh();
}

void DeleteAccountVerifyDialog::setBusy(bool busy)
{
    _busy = busy;
    refresh();
}

// Must run after each change of _busy or _countdown. Busy wins over the countdown: both buttons
// are disabled, both spinners show, and ten spaces replace the text to keep some width under the
// spinner.
void DeleteAccountVerifyDialog::refresh()
{
    _codeButton->setEnabled(!_busy && _countdown == 0);
    _verify->setEnabled(!_busy);
    _codeSpinner->setVisible(_busy);
    _verifySpinner->setVisible(_busy);
    _codeButton->setText(_busy                 ? QString(" ").repeated(10)
                             : _countdown == 0 ? QStringLiteral("获取验证码")
                                               : QStringLiteral("%1 s").arg(_countdown));
    _verify->setText(_busy ? QString(" ").repeated(10) : QStringLiteral("验证并注销"));
}

// A tick at 1 leaves 0, and the refresh enables the code button again; the next tick finds 0 and
// stops the timer.
void DeleteAccountVerifyDialog::tick()
{
    if (_countdown < 1) {
        _countdown = 0;
        _ticker.stop();
    } else {
        --_countdown;
    }
    refresh();
}

void DeleteAccountVerifyDialog::_connectActions()
{
    connect(_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Clicks start detached tasks that hold only this guard, so they do nothing if the dialog is
    // gone when the body runs.
    const QPointer<DeleteAccountVerifyDialog> guard(this);
    connect(_codeButton, &QPushButton::clicked, this, [guard] {
        startDetached(
            [guard]() -> QCoro::Task<void> {
                if (guard)
                    co_await guard->requestCode();
            },
            QStringLiteral("DeleteAccountVerifyDialog.requestCode"));
    });
    connect(_verify, &QPushButton::clicked, this, [guard] {
        startDetached(
            [guard]() -> QCoro::Task<void> {
                if (guard)
                    co_await guard->verifyAndDelete();
            },
            QStringLiteral("DeleteAccountVerifyDialog.verifyAndDelete"));
    });
}

QCoro::Task<void> DeleteAccountVerifyDialog::requestCode()
{
    if (_phone.isEmpty() || _busy)
        co_return;
    const QPointer<DeleteAccountVerifyDialog> self(this);
    AuthProvider &auth = _auth;
    setBusy(true);
    QString phone = _phone;
    QString purpose = QStringLiteral("login");
    const std::optional<QString> code = co_await auth.sendSmsCode(std::move(phone), std::move(purpose));
    // A dialog closed but not yet destroyed counts as gone too: no message is shown and no
    // countdown starts for it.
    if (!self || !self->isVisible())
        co_return;
    const std::optional<QString> error = auth.error();
    setBusy(false);
    // A failed request starts no countdown, so another can be made at once.
    if (error) {
        showSnackBar(this, *error);
        co_return;
    }
    _notice->setCode(code);
    _countdown = countdownSeconds;
    _ticker.stop();
    _ticker.start();
    refresh();
}

QCoro::Task<void> DeleteAccountVerifyDialog::verifyAndDelete()
{
    if (_busy)
        co_return;
    const QString code = _code->text().trimmed();
    if (code.size() != codeLength) {
        showSnackBar(this, QStringLiteral("请输入 6 位验证码"));
        co_return;
    }
    const QPointer<DeleteAccountVerifyDialog> self(this);
    DecisionDialog::Options question{.title = QStringLiteral("确认注销"),
                                     .content = warningText,
                                     .confirmLabel = QStringLiteral("确认注销"),
                                     .confirmVariant = theme::ButtonVariant::Danger,
                                     .icon = icons::Icon::WarningAmber,
                                     .iconColor = palette::error};
    // The code was read before this question, and _busy is not yet set, so declining leaves
    // nothing to undo.
    const bool confirmed = co_await askDecision(this, std::move(question));
    if (!self || !confirmed || !self->isVisible())
        co_return;
    AuthProvider &auth = _auth;
    setBusy(true);
    std::optional<QString> verificationCode = code;
    const bool deleted = co_await auth.deleteAccount(std::move(verificationCode));
    if (!self || !self->isVisible())
        co_return;
    setBusy(false);
    if (deleted) {
        // The logout runs detached and captures the provider, not the dialog, so it can go on
        // after accept() has closed the dialog.
        startDetached([&auth]() { return auth.logout(); }, QStringLiteral("DeleteAccountVerifyDialog: logout"));
        accept();
        co_return;
    }
    // Shows the provider's message, or a wrong-code text when it has none; the typed code stays in
    // the field.
    showSnackBar(this, auth.error().value_or(QStringLiteral("验证码错误")));
}
