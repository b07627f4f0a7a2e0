/*
 * Builds the password form, validates it and sends the change through the account provider. The
 * bound phone decides which proof is shown and checked: the SMS code with a phone, the old
 * password without one. The page starts from the user the provider already holds and refreshes it
 * in the background, which may swap the two rows. Slow work runs in coroutines that check a
 * QPointer to the page after a wait before touching members. Leaving, a successful change and
 * destruction share the _closed flag, so closed() is emitted once.
 */
#include "screens/me/change_password_screen.h"

#include "models/user.h"
#include "providers/app_stores.h"
#include "providers/auth_provider.h"
#include "screens/me/account_styles.h"
#include "screens/me/debug_code_notice.h"
#include "services/request_scope.h"
#include "utils/detached_task.h"
#include "utils/password_strength.h"
#include "utils/phone_mask.h"
#include "utils/signal_or_destroyed.h"
#include "widgets/app_toast.h"
#include "widgets/async_submit_button.h"
#include "widgets/navigator.h"
#include "widgets/page_frame.h"
#include "widgets/progress_spinner.h"
#include "widgets/text_form_field.h"
#include "widgets/text_label.h"
#include "widgets/theme/icons.h"
#include "widgets/theme/style_roles.h"
#include "widgets/theme/theme.h"
#include "widgets/ui_context.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

constexpr int kCodeLength = 6;
constexpr int kMinPassword = 6;
const theme::ChangePasswordScreenStyle &kSt = st::changePasswordScreen;

QString phoneOf(const std::optional<User> &user)
{
    return user ? user->phone() : QString();
}

struct Level {
    const char *word;
    theme::ColorToken color;
    const char *name;  // the segments' state in the style sheet, which paints them in the same colour
};

// Ordered by score: 1 is the first entry and 3 the last. Score 0 has no entry and is handled
// before the lookup.
const Level kLevels[] = {
    {"弱", palette::error, "weak"}, {"中", palette::amber, "medium"}, {"强", palette::success, "strong"}};

}  // namespace

ChangePasswordScreen::ChangePasswordScreen(AppStores &stores, QWidget *parent) : QWidget(parent), _stores(stores)
{
    setObjectName(QStringLiteral("changePasswordScreen"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    auto *frame = new PageFrame(QStringLiteral("修改密码"), this);
    root->addWidget(frame);
    connect(frame, &PageFrame::backRequested, this, &ChangePasswordScreen::leave);
    QVBoxLayout *column = frame->column();

    _phoneLine = textLabel(QString(), theme::font(kSt.phoneLine), kSt.phoneLine.color);
    _phoneLine->setObjectName(QStringLiteral("phoneLine"));
    column->addWidget(_phoneLine);
    _codeRow = buildCodeField();
    column->addWidget(_codeRow);

    _addPasswordFields(column);
    column->addSpacing(kSt.submitGap);

    _submit = new AsyncSubmitButton(QStringLiteral("确认修改"), this);
    _submit->setObjectName(QStringLiteral("submitButton"));
    _submit->setMinimumHeight(kSt.submitHeight);
    _submit->setOnPressed([this] { return submit(); });
    column->addWidget(_submit);

    _countdownTimer.setInterval(countdownTickMs);
    connect(&_countdownTimer, &AppTimer::timeout, this, &ChangePasswordScreen::tick);

    // These three calls need the widgets above in place. The phone comes from the user the
    // provider already holds, so the form is usable before the refresh below answers.
    setBoundPhone(phoneOf(_stores.auth().user()));
    refreshStrength();
    refreshCodeButton();

    const QPointer<ChangePasswordScreen> self(this);
    startDetached(
        [self]() -> QCoro::Task<void> {
            if (self)
                co_await self->refreshUser();
        },
        QStringLiteral("ChangePasswordScreen user refresh"));
}

// Covers a page destroyed without leave() or a finished change, so a caller waiting in open()
// still hears closed().
ChangePasswordScreen::~ChangePasswordScreen()
{
    if (!_closed) {
        _closed = true;
        Q_EMIT closed();
    }
}

QCoro::Task<void> ChangePasswordScreen::open(QWidget *context, AppStores &stores)
{
    Navigator *nav = context ? Navigator::of(context) : nullptr;
    if (!nav)
        co_return;
    auto *page = new ChangePasswordScreen(stores);
    nav->push(page);
    SignalOrDestroyed waiter(page, &ChangePasswordScreen::closed);
    co_await waiter;
}

// Sets the flag before emitting, so a second call or the later destructor emits nothing more. The
// pop happens only while this page is the current one, so another page on top is not removed in
// its place.
void ChangePasswordScreen::leave()
{
    if (_closed)
        return;
    _closed = true;
    _countdownTimer.stop();
    Q_EMIT closed();
    Navigator *nav = Navigator::of(this);
    if (nav && nav->currentPage() == this)
        nav->pop();
}

// The old password (only without a bound phone), the new one with its
// strength, and the new one again.
void ChangePasswordScreen::_addPasswordFields(QVBoxLayout *column)
{
    _old = passwordField(QStringLiteral("原密码"), QString(), "oldPasswordField", &_oldRow);
    // Asks hasPhone() at validation time, because the user refresh can change the answer after the
    // form is built. With a phone this field is hidden and has to pass while empty, or submit()
    // could not go through.
    _old->setValidator([this](const QString &text) -> std::optional<QString> {
        if (!hasPhone() && text.isEmpty())
            return QStringLiteral("请输入原密码");
        return std::nullopt;
    });
    column->addWidget(_oldRow);
    column->addSpacing(kSt.fieldGap);

    QWidget *newRow = nullptr;
    _new = passwordField(QStringLiteral("新密码"), QStringLiteral("至少 6 位"), "newPasswordField", &newRow);
    _new->setValidator([](const QString &text) -> std::optional<QString> {
        if (text.isEmpty())
            return QStringLiteral("请输入新密码");
        if (text.size() < kMinPassword)
            return QStringLiteral("密码至少 6 位");
        return std::nullopt;
    });
    column->addWidget(newRow);
    column->addSpacing(kSt.strengthGap);
    column->addWidget(buildStrengthIndicator());
    connect(_new->edit(), &QLineEdit::textChanged, this, &ChangePasswordScreen::refreshStrength);
    column->addSpacing(kSt.fieldGap);

    QWidget *confirmRow = nullptr;
    _confirm = passwordField(QStringLiteral("确认新密码"), QStringLiteral("再次输入新密码"), "confirmPasswordField",
                             &confirmRow);
    // Compares with the new password as it stands when validated, so editing that field after this
    // one is still caught at submit.
    _confirm->setValidator([this](const QString &text) -> std::optional<QString> {
        if (text.isEmpty())
            return QStringLiteral("请输入确认新密码");
        if (text != _new->text())
            return QStringLiteral("两次输入不一致");
        return std::nullopt;
    });
    column->addWidget(confirmRow);
}

// Builds a titled password field and returns it, while `row` receives the box around title and
// field, so the caller can place or hide both together. The box has no parent until the caller
// adds it to a layout. `name` also names the eye action, with ".eye" appended.
TextFormField *ChangePasswordScreen::passwordField(const QString &title, const QString &hint, const char *name,
                                                   QWidget **row)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kSt.labelGap);
    column->addWidget(textLabel(title, theme::font(kSt.label), kSt.label.color));
    auto *field = new TextFormField(title, icons::Icon::Lock, box);
    field->setObjectName(QLatin1String(name));
    field->edit()->setPlaceholderText(hint);
    field->setPassword(true);
    QAction *eye = field->edit()->addAction(icons::icon(icons::Icon::VisibilityOff, palette::textSecondary.color()),
                                            QLineEdit::TrailingPosition);
    eye->setObjectName(QLatin1String(name) + QStringLiteral(".eye"));
    eye->setToolTip(QStringLiteral("显示密码"));
    connect(eye, &QAction::triggered, field, [field, eye] {
        // The echo mode is the only record of whether the text is hidden. Password mode means this
        // click shows it, so setPassword gets false and the tooltip then offers to hide it.
        const bool show = field->edit()->echoMode() == QLineEdit::Password;
        field->setPassword(!show);
        eye->setIcon(
            icons::icon(show ? icons::Icon::Visibility : icons::Icon::VisibilityOff, palette::textSecondary.color()));
        eye->setToolTip(show ? QStringLiteral("隐藏密码") : QStringLiteral("显示密码"));
    });
    // Reads _submit when the signal fires, since the fields are built before the button exists.
    connect(field, &TextFormField::submitted, this, [this] { _submit->click(); });
    column->addWidget(field);
    *row = box;
    return field;
}

QWidget *ChangePasswordScreen::buildCodeField()
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("codeRow"));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, kSt.codeRowPadding, 0, kSt.codeRowPadding);
    column->setSpacing(kSt.labelGap);
    column->addWidget(textLabel(QStringLiteral("短信验证码"), theme::font(kSt.label), kSt.label.color));
    _code = new TextFormField(QStringLiteral("短信验证码"), icons::Icon::Shield, box);
    _code->setObjectName(QStringLiteral("codeField"));
    _code->edit()->setPlaceholderText(QStringLiteral("请输入 6 位验证码"));
    _code->setMaxLength(kCodeLength);
    // Keeps anything but digits from being typed, yet accepts a short or empty text; the length is
    // checked by the form validator below.
    _code->edit()->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), _code->edit()));
    _code->edit()->setInputMethodHints(Qt::ImhDigitsOnly);
    _code->setValidator([this](const QString &text) -> std::optional<QString> {
        if (hasPhone() && text.size() != kCodeLength)
            return QStringLiteral("请输入 6 位验证码");
        return std::nullopt;
    });

    // The send button stands inside the field, at its end.
    auto *inside = new QHBoxLayout(_code->edit());
    inside->setContentsMargins(0, 0, kSt.codeButtonEnd, 0);
    inside->addStretch(1);
    _codeButton = new QPushButton(_code->edit());
    _codeButton->setObjectName(QStringLiteral("codeButton"));
    _codeButton->setCursor(Qt::PointingHandCursor);
    _codeButton->setFixedSize(kSt.codeButton);
    _codeButton->setFont(theme::font(kSt.codeButtonText));
    theme::setRole(_codeButton, theme::Role::PasswordCodeButton);
    auto *spinnerBox = new QHBoxLayout(_codeButton);
    spinnerBox->setContentsMargins(0, 0, 0, 0);
    _codeSpinner = new ProgressSpinner(kSt.codeSpinner, kSt.codeSpinnerStroke, palette::primary.color(), _codeButton);
    spinnerBox->addWidget(_codeSpinner, 0, Qt::AlignCenter);
    inside->addWidget(_codeButton);
    // Keeps the typed digits clear of the button lying over the field's end.
    _code->edit()->setTextMargins(0, 0, kSt.codeButton.width(), 0);
    const QPointer<ChangePasswordScreen> self(this);
    connect(_codeButton, &QPushButton::clicked, this, [self] {
        startDetached(
            [self]() -> QCoro::Task<void> {
                if (self)
                    co_await self->sendCode();
            },
            QStringLiteral("ChangePasswordScreen code"));
    });
    column->addWidget(_code);
    _notice = new DebugCodeNotice(box);
    column->addWidget(_notice);
    return box;
}

QWidget *ChangePasswordScreen::buildStrengthIndicator()
{
    _strength = new QWidget;
    _strength->setObjectName(QStringLiteral("strengthIndicator"));
    auto *row = new QHBoxLayout(_strength);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kSt.segmentGap);
    // One segment for each entry of kLevels, so a score lights that many of them.
    for (int i = 0; i < 3; ++i) {
        auto *segment = new QWidget(_strength);
        segment->setFixedHeight(kSt.segmentHeight);
        segment->setAttribute(Qt::WA_StyledBackground, true);
        theme::setRole(segment, theme::Role::StrengthSegment);
        row->addWidget(segment, 1);
        _segments.append(segment);
    }
    row->addSpacing(kSt.wordGap);
    _strengthWord = new QLabel(_strength);
    _strengthWord->setTextFormat(Qt::PlainText);
    _strengthWord->setObjectName(QStringLiteral("strengthWord"));
    _strengthWord->setFont(theme::font(kSt.word));
    row->addWidget(_strengthWord);
    return _strength;
}

// Recomputes the score on every edit of the new password. Score 2 picks the medium entry: segments
// 0 and 1 take its state, segment 2 is marked empty, and the word takes the entry's colour. Score
// 0 switches the segments off and clears the word.
void ChangePasswordScreen::refreshStrength()
{
    _strengthScore = passwordStrengthScore(_new->text());
    // The row keeps its height while empty, so the form does not jump.
    _strength->setVisible(true);
    if (_strengthScore == 0) {
        for (QWidget *segment : _segments)
            theme::setStyleState(segment, "level", QStringLiteral("off"));
        _strengthWord->clear();
        return;
    }
    const Level &level = kLevels[_strengthScore - 1];
    for (int i = 0; i < _segments.size(); ++i) {
        theme::setStyleState(_segments[i], "level", QString::fromLatin1(i < _strengthScore ? level.name : "empty"));
    }
    _strengthWord->setText(QString::fromUtf8(level.word));
    theme::setTextColor(_strengthWord, level.color);
}

// Shows one proof row and hides the other. _boundPhone must be set first, because hasPhone() reads
// it. Text already typed in the hidden row is kept, but submit() leaves it out of the request.
void ChangePasswordScreen::setBoundPhone(const QString &phone)
{
    _boundPhone = phone;
    _phoneLine->setText(QStringLiteral("已绑定手机号 ") + maskPhone(phone));
    _phoneLine->setVisible(hasPhone());
    _codeRow->setVisible(hasPhone());
    _oldRow->setVisible(!hasPhone());
}

// Derives the button from _sendingCode and _countdown, so it must be called after either changes.
// Sending shows the spinner with no text, a countdown of 42 shows "42 s", and otherwise the button
// offers a new code.
void ChangePasswordScreen::refreshCodeButton()
{
    _codeSpinner->setVisible(_sendingCode);
    if (_sendingCode)
        _codeButton->setText(QString());
    else
        _codeButton->setText(_countdown > 0 ? QStringLiteral("%1 s").arg(_countdown) : QStringLiteral("获取验证码"));
    _codeButton->setEnabled(!_sendingCode && _countdown <= 0);
}

// The tick that takes the countdown from 1 to 0 stops the timer, and the refresh after it enables
// the button again. The first check covers a tick that arrives when nothing is left to count.
void ChangePasswordScreen::tick()
{
    if (_countdown <= 0) {
        _countdownTimer.stop();
        return;
    }
    --_countdown;
    if (_countdown <= 0)
        _countdownTimer.stop();
    refreshCodeButton();
}

QCoro::Task<void> ChangePasswordScreen::refreshUser()
{
    const QPointer<ChangePasswordScreen> self(this);
    AuthProvider &auth = _stores.auth();
    auto reload = RequestScope::call(this, [&] { return auth.fetchUser(); });
    // No outcome of the fetch is looked at here; the page then takes whatever user the provider
    // holds.
    co_await std::move(reload);
    if (!self)
        co_return;
    setBoundPhone(phoneOf(auth.user()));
}

QCoro::Task<void> ChangePasswordScreen::sendCode()
{
    if (_boundPhone.isEmpty() || _countdown > 0 || _sendingCode)
        co_return;
    // Set before the wait, so a second call during the request returns at the check above.
    _sendingCode = true;
    refreshCodeButton();
    const QPointer<ChangePasswordScreen> self(this);
    AuthProvider &auth = _stores.auth();
    const std::optional<QString> code = co_await auth.sendSmsCode(_boundPhone, QStringLiteral("login"));
    if (!self)
        co_return;
    _sendingCode = false;
    // Success is judged by the provider's error, not by the code: a reply without a code still
    // counts as sent and just hides the notice.
    if (!auth.error()) {
        _notice->setCode(code);
        showAppToast(this, QStringLiteral("验证码已发送"), {.success = true});
        _countdown = 60;
        _countdownTimer.stop();
        _countdownTimer.start();
    } else {
        // A failed request starts no countdown, so the user can try again at once.
        showSnackBar(this, *auth.error());
    }
    refreshCodeButton();
}

// Only the visible proof can stop the form, as the hidden row's validator lets its text through. A
// failed change leaves the page open with its input for another try.
QCoro::Task<void> ChangePasswordScreen::submit()
{
    // Every field shows its message, not only the first invalid one.
    const bool valid = _old->validate() & _new->validate() & _confirm->validate() & _code->validate();
    if (!valid)
        co_return;
    _submitting = true;
    // Read once so that the two proofs below agree. With a phone the old password goes as an empty
    // string beside the trimmed code; without one the typed password goes and the code is none.
    const bool phone = hasPhone();
    const QString oldPassword = phone ? QString() : _old->text();
    const std::optional<QString> code = phone ? std::optional<QString>(_code->text().trimmed()) : std::nullopt;
    const QPointer<ChangePasswordScreen> self(this);
    AuthProvider &auth = _stores.auth();
    const bool ok = co_await auth.changePassword(_new->text(), oldPassword, code);
    if (!self)
        co_return;
    _submitting = false;
    if (!ok) {
        showSnackBar(this, auth.error().value_or(QStringLiteral("修改失败")));
        co_return;
    }
    // The page stays until the logout has finished. It may be destroyed during that wait, so the
    // guard is checked a second time.
    co_await auth.logout();
    if (!self)
        co_return;
    // The same closing steps as in leave(), except that the sign-in page replaces this one instead
    // of a pop. The flag keeps the destructor from emitting again.
    _closed = true;
    _countdownTimer.stop();
    Q_EMIT closed();
    if (Navigator *nav = Navigator::of(this))
        nav->pushReplacementNamed(QStringLiteral("/login"));
}
