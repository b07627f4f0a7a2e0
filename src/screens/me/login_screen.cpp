/*
 * Paints the sign-in screen and drives its two ways to log in, by user name and password or by
 * phone and code. A stack shows a spinner until AuthProvider says it is initialized, then the card
 * with both forms; _tab picks the form and decides what submit() validates and sends. Requests run
 * as coroutines that check a QPointer to the screen after waiting, then read the outcome from the
 * provider's state. _countdown and _sendingCode together govern the code button, which
 * refreshCodeButton() updates after they change. A successful login shows a bar, starts the sync
 * and later replaces the screen with /home.
 */
#include "screens/me/login_screen.h"

#include "config/ui_config.h"
#include "providers/auth_provider.h"
#include "screens/me/account_styles.h"
#include "screens/me/debug_code_notice.h"
#include "utils/colors/palette.h"
#include "widgets/app_toast.h"
#include "widgets/async_submit_button.h"
#include "widgets/check_box.h"
#include "widgets/icon_view.h"
#include "widgets/navigator.h"
#include "widgets/progress_spinner.h"
#include "widgets/scroll_column.h"
#include "widgets/snack_bar.h"
#include "widgets/text_form_field.h"
#include "widgets/text_label.h"
#include "widgets/theme/icons.h"
#include "widgets/theme/style_roles.h"
#include "widgets/theme/theme.h"
#include "widgets/toast_host.h"

#include <QAction>
#include <QDebug>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

const theme::LoginScreenStyle &kSt = st::loginScreen;

// Passwords are not passed through this: spaces in them count, so they are read as typed.
QString trimmed(const TextFormField *field)
{
    return field->text().trimmed();
}

// Under both forms.
QLabel *firstUseHint()
{
    QLabel *hint = textLabel(QStringLiteral("首次使用将自动注册"), theme::font(kSt.hint), kSt.hint.color);
    hint->setAlignment(Qt::AlignCenter);
    return hint;
}

}  // namespace

LoginScreen::LoginScreen(AuthProvider &auth, std::function<void()> startSync, QWidget *parent)
    : QWidget(parent), _auth(auth), _startSync(std::move(startSync))
{
    setObjectName(QStringLiteral("LoginScreen"));
    setAttribute(Qt::WA_StyledBackground, false);
    // Used for the footer only; buildCard() works out its own scale from cardScaleWidth, whatever
    // the width of the screen.
    const qreal scale = UiConfig::fontScale(width() > 0 ? width() : kSt.cardScaleWidth);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    _centre = new QStackedWidget(this);
    _spinnerPage = new QWidget(_centre);
    auto *spinnerBox = new QVBoxLayout(_spinnerPage);
    spinnerBox->addWidget(new ProgressSpinner(kSt.spinner, kSt.spinnerStroke, palette::onPrimary.color(), _spinnerPage),
                          0, Qt::AlignCenter);
    _centre->addWidget(_spinnerPage);

    _cardScroll = new ScrollColumn(ScrollColumn::ClearContent, _centre, kSt.scroll);
    QVBoxLayout *scrollBox = _cardScroll->column();
    scrollBox->addStretch(1);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    QWidget *card = buildCard();
    card->setMaximumWidth(kSt.cardMaxWidth);
    // The card gets 100 of 102 stretch shares, so it fills nearly the whole row on a narrow
    // window. Once it reaches cardMaxWidth the rest goes to the two equal stretches, which keeps
    // it centred.
    row->addWidget(card, 100);
    row->addStretch(1);
    scrollBox->addLayout(row);
    scrollBox->addStretch(1);
    _centre->addWidget(_cardScroll);
    root->addWidget(_centre, 1);

    QLabel *footer = textLabel(QStringLiteral("QuillMoss · 人脉、任务与账本，一处打理"), theme::font(kSt.footer, scale),
                               kSt.footer.color.withOpacity(kSt.footerOpacity));
    footer->setAlignment(Qt::AlignCenter);
    footer->setContentsMargins(0, 0, 0, kSt.footerBottom);
    root->addWidget(footer);

    _ticker.setInterval(countdownTickMs);
    connect(&_ticker, &AppTimer::timeout, this, &LoginScreen::tick);
    // The provider may finish its start-up before or after this screen is built. The direct call
    // below covers the first case, the signal the second.
    connect(&_auth, &AuthProvider::changed, this, &LoginScreen::refreshCentre);
    refreshCentre();

    _debugCode.reset();
    // Comes last because it fills fields that buildCard() creates. The returned task is dropped
    // and the coroutine runs on by itself, which is why it guards against the screen going away.
    loadRememberedCredentials();
}

void LoginScreen::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The gradient runs from corner to corner, so it is rebuilt from the current rect at each
    // paint and follows a resize.
    QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
    gradient.setColorAt(0.0, palette::primary.color());
    gradient.setColorAt(0.5, palette::primaryDark.color());
    gradient.setColorAt(1.0, palette::primaryDeep.color());
    p.fillRect(rect(), gradient);
    p.setPen(Qt::NoPen);
    for (const theme::LoginCircle &c : st::loginScreen.circles) {
        // INT_MIN in `left` marks a circle anchored to the right edge. At a width of 400, with
        // right 20 and diameter 100, it starts at x = 280 and moves along when the window gets
        // wider.
        const int x = c.left != INT_MIN ? c.left : width() - c.right - c.diameter;
        p.setBrush(palette::onPrimary.withOpacity(c.opacity));
        p.drawEllipse(QRect(x, c.top, c.diameter, c.diameter));
    }
}

QWidget *LoginScreen::buildCard()
{
    const qreal scale = UiConfig::fontScale(kSt.cardScaleWidth);
    auto *card = new QWidget;
    card->setObjectName(QStringLiteral("loginCard"));
    card->setAttribute(Qt::WA_StyledBackground, true);
    theme::setRole(card, theme::Role::LoginCard);
    auto *shadow = new QGraphicsDropShadowEffect(card);
    shadow->setBlurRadius(kSt.cardShadowBlur);
    shadow->setOffset(kSt.cardShadowOffset);
    shadow->setColor(palette::shadow.color());
    card->setGraphicsEffect(shadow);

    auto *box = new QVBoxLayout(card);
    box->setContentsMargins(kSt.cardPadding);
    box->setSpacing(0);

    auto *disc = new QWidget(card);
    disc->setObjectName(QStringLiteral("logoDisc"));
    disc->setFixedSize(kSt.logoDisc, kSt.logoDisc);
    disc->setAttribute(Qt::WA_StyledBackground, true);
    theme::setRole(disc, theme::Role::LogoDisc);
    auto *discBox = new QVBoxLayout(disc);
    discBox->addWidget(new IconView(icons::glyph(icons::Icon::Pets), kSt.logoIcon, palette::primary.color(), disc), 0,
                       Qt::AlignCenter);
    box->addWidget(disc, 0, Qt::AlignHCenter);
    box->addSpacing(kSt.logoGap);

    QLabel *title = textLabel(QStringLiteral("QuillMoss"), theme::font(kSt.title, scale), kSt.title.color);
    title->setAlignment(Qt::AlignCenter);
    box->addWidget(title);
    box->addSpacing(kSt.titleGap);
    box->addWidget(buildTabBar());
    box->addSpacing(kSt.tabsGap);

    _forms = new QStackedWidget(card);
    // The page order must match the tab order in buildTabBar(): 0 is the account form, 1 the phone
    // form. selectTab(), focusFirstField() and submit() rely on the same numbers.
    _forms->addWidget(buildAccountForm());
    _forms->addWidget(buildPhoneForm());
    box->addWidget(_forms);
    return card;
}

QWidget *LoginScreen::buildTabBar()
{
    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("loginTabs"));
    bar->setAttribute(Qt::WA_StyledBackground, true);
    theme::setRole(bar, theme::Role::LoginTabs);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(kSt.tabsPadding);
    row->setSpacing(0);
    const struct {
        QString text;
        icons::Icon icon;
    } items[] = {{QStringLiteral("账号密码"), icons::Icon::Key}, {QStringLiteral("手机号验证"), icons::Icon::Phone}};
    for (int i = 0; i < 2; ++i) {
        auto *item = new QPushButton(items[i].text, bar);
        item->setObjectName(i == 0 ? QStringLiteral("tabAccount") : QStringLiteral("tabPhone"));
        // Kept on the button so that refreshTabBar() can draw the same icon again in the colour of
        // the new state.
        item->setProperty("iconKind", static_cast<int>(items[i].icon));
        item->setIconSize(QSize(kSt.tabIcon, kSt.tabIcon));
        item->setCursor(Qt::PointingHandCursor);
        item->setMinimumHeight(kSt.tabMinHeight);
        theme::setRole(item, theme::Role::LoginTab);
        // `i` is captured by value; a reference would be left dangling once the loop ends.
        connect(item, &QPushButton::clicked, this, [this, i] { selectTab(i); });
        row->addWidget(item, 1);
        _tabItems.append(item);
    }
    refreshTabBar();
    return bar;
}

void LoginScreen::refreshTabBar()
{
    for (int i = 0; i < _tabItems.size(); ++i) {
        QPushButton *item = _tabItems[i];
        const bool selected = i == _tab;
        const auto iconKind = static_cast<icons::Icon>(item->property("iconKind").toInt());
        item->setIcon(icons::icon(iconKind, selected ? palette::primary.color() : palette::iconMuted.color()));
        item->setFont(theme::font(kSt.tabText, selected ? QFont::Bold : QFont::Medium));
        theme::setStyleState(item, "selected", selected);
        if (selected) {
            // The widget owns its effect, and setting another one, or null, deletes the old. A new
            // shadow is therefore made each time the tab is selected instead of being kept for
            // reuse.
            auto *shadow = new QGraphicsDropShadowEffect(item);
            shadow->setBlurRadius(kSt.tabShadowBlur);
            shadow->setOffset(kSt.tabShadowOffset);
            shadow->setColor(palette::primary.withOpacity(0.2));
            item->setGraphicsEffect(shadow);
        } else {
            item->setGraphicsEffect(nullptr);
        }
    }
}

QWidget *LoginScreen::buildAccountForm()
{
    auto *form = new QWidget;
    auto *box = new QVBoxLayout(form);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);

    _username = new TextFormField(QStringLiteral("用户名"), icons::Icon::Person, form);
    _username->setObjectName(QStringLiteral("usernameField"));
    // The length is counted in UTF-16 units: "ab" is refused, "abc" passes.
    _username->setValidator([](const QString &text) -> std::optional<QString> {
        if (text.size() < 3)
            return QStringLiteral("用户名至少 3 位");
        return std::nullopt;
    });
    box->addWidget(_username);
    box->addSpacing(kSt.fieldGap);

    _makePasswordField(form);
    box->addWidget(_password);
    box->addSpacing(kSt.rememberGap);

    box->addLayout(_makeRememberRow(form));
    box->addSpacing(kSt.submitGap);

    _accountSubmit = new AsyncSubmitButton(QStringLiteral("登录 / 注册"), form);
    _accountSubmit->setObjectName(QStringLiteral("submitAccount"));
    _accountSubmit->setMinimumHeight(kSt.submitHeight);
    _accountSubmit->setOnPressed([this] { return submit(); });
    // Enter in either field clicks the button instead of calling submit() directly, so both routes
    // go through AsyncSubmitButton, and a disabled button ignores Enter as well.
    connect(_username, &TextFormField::submitted, _accountSubmit, &QPushButton::click);
    connect(_password, &TextFormField::submitted, _accountSubmit, &QPushButton::click);
    box->addWidget(_accountSubmit);
    box->addSpacing(kSt.hintGap);
    box->addWidget(firstUseHint());
    return form;
}

QWidget *LoginScreen::buildPhoneForm()
{
    auto *form = new QWidget;
    auto *box = new QVBoxLayout(form);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);

    _phone = new TextFormField(QStringLiteral("手机号"), icons::Icon::Phone, form);
    _phone->setObjectName(QStringLiteral("phoneField"));
    _phone->setMaxLength(11);
    // Only a hint for input methods such as on-screen keyboards; the validator below does the
    // checking.
    _phone->edit()->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    // Checks the length and the leading 1, nothing more. sendCode() doesn't run this validator but
    // has its own length test.
    _phone->setValidator([](const QString &text) -> std::optional<QString> {
        if (text.size() != 11 || !text.startsWith(QLatin1Char('1')))
            return QStringLiteral("请输入 11 位手机号");
        return std::nullopt;
    });
    box->addWidget(_phone);
    box->addSpacing(kSt.fieldGap);

    box->addLayout(_makeCodeRow(form));

    _notice = new DebugCodeNotice(form);
    box->addSpacing(kSt.noticeGap);
    box->addWidget(_notice);

    box->addSpacing(kSt.submitGap);
    _phoneSubmit = new AsyncSubmitButton(QStringLiteral("登录 / 注册"), form);
    _phoneSubmit->setObjectName(QStringLiteral("submitPhone"));
    _phoneSubmit->setMinimumHeight(kSt.submitHeight);
    _phoneSubmit->setOnPressed([this] { return submit(); });
    connect(_phone, &TextFormField::submitted, _phoneSubmit, &QPushButton::click);
    connect(_code, &TextFormField::submitted, _phoneSubmit, &QPushButton::click);
    box->addWidget(_phoneSubmit);
    box->addSpacing(kSt.hintGap);
    box->addWidget(firstUseHint());
    // Must come after _makeCodeRow() and the creation of _notice, because it uses the button, the
    // spinner and the notice.
    refreshCodeButton();
    return form;
}

// The password, with the eye that shows or hides it.
void LoginScreen::_makePasswordField(QWidget *form)
{
    _password = new TextFormField(QStringLiteral("密码"), icons::Icon::Lock, form);
    _password->setObjectName(QStringLiteral("passwordField"));
    _password->setPassword(true);
    // An empty field gets its own message, so the empty test has to come before the length test,
    // which would catch it too. Five characters are refused, six pass.
    _password->setValidator([](const QString &text) -> std::optional<QString> {
        if (text.isEmpty())
            return QStringLiteral("请输入密码");
        if (text.size() < 6)
            return QStringLiteral("密码至少 6 位");
        return std::nullopt;
    });
    QAction *eye = _password->edit()->addAction(icons::icon(icons::Icon::VisibilityOff, palette::textSecondary.color()),
                                                QLineEdit::TrailingPosition);
    eye->setObjectName(QStringLiteral("togglePassword"));
    connect(eye, &QAction::triggered, this, [this, eye] {
        // This is the state after the click, not before it: if the password is readable now,
        // `hidden` becomes true and the field goes back to dots. The icon follows the new state.
        const bool hidden = _password->edit()->echoMode() != QLineEdit::Password;
        _password->setPassword(hidden);
        eye->setIcon(
            icons::icon(hidden ? icons::Icon::VisibilityOff : icons::Icon::Visibility, palette::textSecondary.color()));
    });
}

// 记住密码 and 忘记密码？.
QHBoxLayout *LoginScreen::_makeRememberRow(QWidget *form)
{
    auto *row = new QHBoxLayout;
    _remember = new CheckBox(QStringLiteral("记住密码"), kSt.remember, form);
    _remember->setObjectName(QStringLiteral("rememberBox"));
    // clicked, unlike toggled, fires only for the user's action. The setChecked() calls in
    // toggleRememberMe() and loadRememberedCredentials() therefore don't come back here.
    connect(_remember, &QCheckBox::clicked, this, &LoginScreen::toggleRememberMe);
    row->addWidget(_remember);
    row->addStretch(1);
    auto *forgot = new QPushButton(QStringLiteral("忘记密码？"), form);
    theme::setButtonVariant(forgot, theme::ButtonVariant::Text);
    forgot->setFont(theme::font(kSt.remember));
    row->addWidget(forgot);
    return row;
}

// The code field and the button that sends a code.
QHBoxLayout *LoginScreen::_makeCodeRow(QWidget *form)
{
    auto *codeRow = new QHBoxLayout;
    codeRow->setSpacing(kSt.codeGap);
    _code = new TextFormField(QStringLiteral("验证码"), icons::Icon::Shield, form);
    _code->setObjectName(QStringLiteral("codeField"));
    _code->setMaxLength(6);
    _code->edit()->setInputMethodHints(Qt::ImhDigitsOnly);
    _code->setValidator([](const QString &text) -> std::optional<QString> {
        if (text.size() != 6)
            return QStringLiteral("请输入 6 位验证码");
        return std::nullopt;
    });
    codeRow->addWidget(_code, 1, Qt::AlignTop);

    _codeButton = new QPushButton(form);
    _codeButton->setObjectName(QStringLiteral("codeButton"));
    _codeButton->setFixedSize(kSt.codeButton);
    _codeButton->setFont(theme::font(kSt.codeButtonText));
    theme::setRole(_codeButton, theme::Role::LoginCodeButton);
    // The spinner lies inside the button, over the place of its text, so refreshCodeButton()
    // clears the text while the spinner shows. The button's size is fixed, so the swap doesn't
    // move the row.
    auto *spinnerBox = new QHBoxLayout(_codeButton);
    _codeSpinner = new ProgressSpinner(kSt.codeSpinner, kSt.codeSpinnerStroke, palette::onPrimary.color(), _codeButton);
    spinnerBox->addWidget(_codeSpinner, 0, Qt::AlignCenter);
    connect(_codeButton, &QPushButton::clicked, this, [this] { sendCode(); });
    codeRow->addWidget(_codeButton, 0, Qt::AlignTop);
    return codeRow;
}

// Runs on each change the provider signals, not just on initialization. The early return keeps
// later signals from moving the focus back to the first field while the user is typing in another
// one.
void LoginScreen::refreshCentre()
{
    QWidget *shown = _auth.isInitialized() ? static_cast<QWidget *>(_cardScroll) : _spinnerPage;
    if (_centre->currentWidget() == shown)
        return;
    _centre->setCurrentWidget(shown);
    if (shown == _cardScroll)
        focusFirstField();
}

void LoginScreen::focusFirstField()
{
    (_tab == 0 ? _username : _phone)->edit()->setFocus(Qt::OtherFocusReason);
}

void LoginScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimized window is
    // restored; the focus then stays where it was. If the spinner is still up, refreshCentre()
    // sets the focus later.
    if (!event->spontaneous() && _centre->currentWidget() == _cardScroll)
        focusFirstField();
}

// Derives the button from _sendingCode and _countdown: while sending, a spinner and no text; at
// 42, "42 s"; at 0, the label that offers a code. It can be clicked only in the last state.
void LoginScreen::refreshCodeButton()
{
    _codeSpinner->setVisible(_sendingCode);
    if (_sendingCode)
        _codeButton->setText(QString());
    else
        _codeButton->setText(_countdown < 1 ? QStringLiteral("获取验证码") : QStringLiteral("%1 s").arg(_countdown));
    _codeButton->setEnabled(!_sendingCode && _countdown <= 0);
    _notice->setCode(_debugCode);
}

void LoginScreen::selectTab(int index)
{
    // Clicking the current tab again does nothing, so the focus stays in the field being edited.
    if (index == _tab || index < 0 || index > 1)
        return;
    _tab = index;
    _forms->setCurrentIndex(index);
    refreshTabBar();
    focusFirstField();
}

void LoginScreen::toggleRememberMe(bool ticked)
{
    _rememberMe = ticked;
    _remember->setChecked(ticked);
    // Ticking saves what is typed at that moment, provided there is a user name; with an empty
    // one, saving is left to submit() after a login. Unticking clears the stored pair at once,
    // without waiting for a login.
    if (ticked) {
        const QString username = trimmed(_username);
        if (!username.isEmpty())
            _auth.saveRememberedCredentials(username, _password->text());
    } else {
        _auth.clearRememberedCredentials();
    }
}

QCoro::Task<void> LoginScreen::loadRememberedCredentials()
{
    QPointer<LoginScreen> self(this);
    const auto pair = co_await _auth.getRememberedCredentials();
    // Without a stored pair the fields and the box stay as they are.
    if (!self || !pair)
        co_return;
    _rememberMe = true;
    _remember->setChecked(true);
    _username->setText(pair->second);
    _password->setText(pair->first);
}

QCoro::Task<void> LoginScreen::sendCode()
{
    // Repeats the button's own condition, so a call that arrives by another route can't send a
    // second code during a request or a countdown.
    if (_sendingCode || _countdown > 0)
        co_return;
    const QString phone = trimmed(_phone);
    if (phone.size() != 11) {
        showError(QStringLiteral("请输入 11 位手机号"));
        co_return;
    }
    // Set before the wait, so that the test at the top already turns away a second call while this
    // request is running.
    _sendingCode = true;
    refreshCodeButton();
    QPointer<LoginScreen> self(this);
    const std::optional<QString> code = co_await _auth.sendSmsCode(phone);
    if (!self)
        co_return;
    // A failure starts no countdown, so the button can be used again straight away.
    if (_auth.error()) {
        _sendingCode = false;
        refreshCodeButton();
        showError(*_auth.error());
        co_return;
    }
    _debugCode = code;
    // The button reads "60 s" at first and "59 s" after one tick. The 60th tick brings it to 0 and
    // enables it again; the 61st finds nothing left to count and stops the timer.
    _countdown = 60;
    _sendingCode = false;
    refreshCodeButton();
    showAppToast(this, QStringLiteral("验证码已发送"), {.success = true});
    _ticker.start();
}

void LoginScreen::tick()
{
    // Tested before counting down, so _countdown never goes below zero here.
    if (_countdown < 1) {
        _ticker.stop();
        return;
    }
    --_countdown;
    refreshCodeButton();
}

QCoro::Task<void> LoginScreen::submit()
{
    bool valid = true;
    if (_tab == 0) {
        // A single & runs both validators even if the first fails, so both fields get checked in
        // one go; && would skip the second.
        valid = _username->validate() & _password->validate();
    } else {
        valid = _phone->validate() & _code->validate();
    }
    if (!valid)
        co_return;
    // Done before the request, because the outcome below is judged by _auth.error() and a message
    // from an earlier attempt must not be taken for this one's.
    _auth.setError();

    QPointer<LoginScreen> self(this);
    try {
        if (_tab == 1)
            co_await _auth.loginByPhone(trimmed(_phone), trimmed(_code));
        else
            co_await _auth.login(_username->text(), _password->text());
    } catch (const std::exception &e) {
        // The exception is only logged. What the user sees depends on the provider's error and
        // sign-in state, which are read below.
        qWarning().noquote() << "Auth error:" << e.what();
    }
    // The screen may have been destroyed during the request; from here on its members are in use
    // again.
    if (!self)
        co_return;
    if (_auth.error()) {
        shakeForm();
        showError(*_auth.error());
        co_return;
    }
    if (!_auth.isSignedIn())
        co_return;
    if (_rememberMe) {
        co_await _auth.saveRememberedCredentials(trimmed(_username), _password->text());
        // Saving suspends once more, so the earlier test of `self` no longer holds and is
        // repeated.
        if (!self)
            co_return;
    }
    showSuccess(_auth.isNewUser() ? QStringLiteral("注册成功，已自动登录") : QStringLiteral("登录成功"));
    // An empty std::function would throw when called, so the callback may be left out.
    if (_startSync)
        _startSync();
    // The success bar stays up for homeDelayMs before the page changes. The screen can close in
    // that time or stand in no navigator, and both are tested before the push.
    AppTimer::singleShot(homeDelayMs, this, [self] {
        if (!self)
            return;
        if (Navigator *nav = Navigator::of(self))
            nav->pushReplacementNamed(QStringLiteral("/home"));
    });
}

// Builds the bar by hand to give it an icon and the success colour; showError() does the same with
// the error ones. The text is shown as passed in.
void LoginScreen::showSuccess(const QString &text)
{
    SnackBar bar;
    bar.message = text;
    bar.icon = icons::icon(icons::Icon::CheckCircle, palette::onPrimary.color());
    bar.background = palette::success.color();
    ToastHost::of(this)->show(bar);
}

void LoginScreen::showError(const QString &text)
{
    SnackBar bar;
    bar.message = text;
    bar.icon = icons::icon(icons::Icon::ErrorOutline, palette::onPrimary.color());
    bar.background = palette::error.color();
    ToastHost::of(this)->show(bar);
}

// Moves nothing on the form: it hands the toast host an invisible bar of 400 ms. submit() calls it
// right before showError(), so the host receives this bar ahead of the message.
void LoginScreen::shakeForm()
{
    SnackBar pause;
    pause.message = QStringLiteral(" ");
    pause.durationMs = 400;
    pause.invisible = true;
    ToastHost::of(this)->show(pause);
}
