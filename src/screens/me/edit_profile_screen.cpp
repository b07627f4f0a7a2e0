/*
 * Edits the user's profile on one page: the avatar, the basic fields and the bound phone number.
 * The constructor builds three cards from a copy of the user, and the refresh methods carry state
 * over to the widgets. A new phone number needs a code: sendPhoneCode() requests it and starts a
 * countdown, and save() sends number and code together with the other fields. Server calls run as
 * coroutines that hold a QPointer to the page and check it after each wait. _closed makes closed()
 * fire once, from leave() or from the destructor, and open() waits for it.
 */
#include "screens/me/edit_profile_screen.h"

#include "models/user.h"
#include "providers/app_stores.h"
#include "providers/auth_provider.h"
#include "providers/avatar_provider.h"
#include "screens/me/account_styles.h"
#include "screens/me/avatar_circle.h"
#include "screens/me/edit_avatar_screen.h"
#include "services/request_scope.h"
#include "utils/detached_task.h"
#include "utils/phone_mask.h"
#include "utils/signal_or_destroyed.h"
#include "widgets/app_card.h"
#include "widgets/app_toast.h"
#include "widgets/async_submit_button.h"
#include "widgets/divider.h"
#include "widgets/icon_view.h"
#include "widgets/navigator.h"
#include "widgets/page_frame.h"
#include "widgets/progress_spinner.h"
#include "widgets/text_label.h"
#include "widgets/theme/icons.h"
#include "widgets/theme/style_roles.h"
#include "widgets/theme/theme.h"
#include "widgets/ui_context.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTextBlock>
#include <QVBoxLayout>

namespace {

constexpr int kNicknameMax = 50;
constexpr int kUsernameMax = 50;
// Limits count UTF-16 units, as QString does: 200 Chinese characters fit, while an emoji outside
// the basic plane takes two units.
constexpr int kBioMax = 200;
constexpr int kPhoneMax = 11;
constexpr int kCodeLength = 6;

const theme::EditProfileScreenStyle &kSt = st::editProfileScreen;

// Makes an outlined input field without a parent; the layout it is added to gives it one. A
// code-sized field differs in its minimum height and in the "sizing" style state, which lets the
// style sheet tell the two apart.
QLineEdit *lineField(const QString &hint, int maxLength, const char *name, bool codeSized = false)
{
    auto *edit = new QLineEdit;
    edit->setObjectName(QLatin1String(name));
    edit->setPlaceholderText(hint);
    edit->setMaxLength(maxLength);
    edit->setFont(theme::font(kSt.field));
    edit->setMinimumHeight(codeSized ? kSt.codeHeight : kSt.fieldHeight);
    theme::setRole(edit, theme::Role::OutlinedField);
    if (codeSized)
        theme::setStyleState(edit, "sizing", QStringLiteral("code"));
    return edit;
}

// Makes a borderless button without a parent. The role sets primary actions apart from secondary
// ones such as 取消.
QPushButton *textButton(const QString &text, theme::Role role, const char *name)
{
    auto *b = new QPushButton(text);
    b->setObjectName(QLatin1String(name));
    b->setCursor(Qt::PointingHandCursor);
    b->setFont(theme::font(kSt.textButton));
    theme::setButtonVariant(b, theme::ButtonVariant::Text);
    theme::setRole(b, role);
    return b;
}

// A label above its field.
QWidget *labeledField(const QString &title, QWidget *field)
{
    auto *row = new QWidget;
    auto *box = new QVBoxLayout(row);
    box->setContentsMargins(kSt.labeledFieldPadding);
    box->setSpacing(kSt.labelGap);
    box->addWidget(textLabel(title, theme::font(kSt.label), kSt.label.color));
    box->addWidget(field);
    return row;
}

// A card's column: its title, then `gap` before what the card adds.
QVBoxLayout *titledColumn(QWidget *content, const QString &title, int gap)
{
    auto *box = new QVBoxLayout(content);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    box->addWidget(textLabel(title, theme::font(kSt.cardTitle), kSt.cardTitle.color));
    box->addSpacing(gap);
    return box;
}

}  // namespace

// Works on its own copy of the user. save() compares the fields with this copy to find out whether
// there is anything to send.
EditProfileScreen::EditProfileScreen(AppStores &stores, User user, QWidget *parent)
    : QWidget(parent), _stores(stores), _user(std::move(user))
{
    setObjectName(QStringLiteral("editProfileScreen"));
    // An empty number is stored as none, so that both ways of having no phone are treated alike.
    _boundPhone = _user.phone();
    if (_boundPhone->isEmpty())
        _boundPhone.reset();

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    auto *frame = new PageFrame(QStringLiteral("编辑资料"), this);
    root->addWidget(frame);
    connect(frame, &PageFrame::backRequested, this, &EditProfileScreen::leave);

    QVBoxLayout *column = frame->column();
    column->addWidget(buildAvatarCard());
    column->addSpacing(kSt.cardGap);
    column->addWidget(buildFieldCard());
    column->addSpacing(kSt.cardGap);
    column->addWidget(buildPhoneCard());
    column->addSpacing(kSt.saveGap);

    // Built after the cards, since save() reads the fields they create.
    _saveButton = new AsyncSubmitButton(QStringLiteral("保存"), this);
    _saveButton->setObjectName(QStringLiteral("saveButton"));
    _saveButton->setMinimumHeight(ui::buttonHeight(this));
    _saveButton->setOnPressed([this] { return save(); });
    column->addWidget(_saveButton);

    // Sets the interval without starting the timer; sendPhoneCode() starts it once a code was
    // sent.
    _countdownTimer.setInterval(countdownTickMs);
    connect(&_countdownTimer, &AppTimer::timeout, this, &EditProfileScreen::tick);

    // The refresh methods dereference widgets made by the card builders, so they must stay below
    // them.
    refreshAvatar();
    refreshPhone();

    // The user handed in may lack a phone number the server knows. It is fetched in a detached
    // task, as a constructor cannot wait; until the answer arrives the card shows the number as
    // not bound.
    if (!_boundPhone || _boundPhone->isEmpty()) {
        const QPointer<EditProfileScreen> self(this);
        startDetached(
            [self]() -> QCoro::Task<void> {
                if (self)
                    co_await self->loadBoundPhone();
            },
            QStringLiteral("EditProfileScreen phone reload"));
    }
}

EditProfileScreen::~EditProfileScreen()
{
    // Reached without leave() when the page is destroyed from outside, for instance with its
    // navigator.
    if (!_closed) {
        _closed = true;
        Q_EMIT closed();
    }
}

// Returns at once when no navigator is found. Otherwise the waiter also completes if the page is
// destroyed, so the caller does not hang.
QCoro::Task<void> EditProfileScreen::open(QWidget *context, AppStores &stores, User user)
{
    Navigator *nav = context ? Navigator::of(context) : nullptr;
    if (!nav)
        co_return;
    auto *page = new EditProfileScreen(stores, std::move(user));
    nav->push(page);
    SignalOrDestroyed waiter(page, &EditProfileScreen::closed);
    co_await waiter;
}

void EditProfileScreen::leave()
{
    if (_closed)
        return;
    // Set before the signal, so that a nested call from a slot ends at the check above. save() and
    // the back button both come through here.
    _closed = true;
    stopCountdown();
    Q_EMIT closed();
    Navigator *nav = Navigator::of(this);
    // Pops only when this page is on top, so a page opened above it is not removed by mistake.
    if (nav && nav->currentPage() == this)
        nav->pop();
}

QWidget *EditProfileScreen::buildAvatarCard()
{
    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kSt.avatarGap);
    _avatar = new AvatarCircle(_stores.avatars(), kSt.avatarRadius, kSt.avatarLetter, content);
    _avatar->setObjectName(QStringLiteral("avatarCircle"));
    row->addWidget(_avatar);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(kSt.avatarTextGap);
    texts->addStretch(1);
    texts->addWidget(textLabel(QStringLiteral("头像"), theme::font(kSt.label), kSt.label.color));
    texts->addWidget(textLabel(QStringLiteral("点击更换你的头像"), theme::font(kSt.secondary), kSt.secondary.color));
    texts->addStretch(1);
    row->addLayout(texts, 1);

    QPushButton *change = textButton(QStringLiteral("更换"), theme::Role::PrimaryTextButton, "changeAvatarButton");
    change->setIcon(icons::icon(icons::Icon::PhotoCamera, palette::primary.color()));
    change->setIconSize(QSize(kSt.changeIcon, kSt.changeIcon));
    // The click handler starts a task that may outlive the page, hence the guarded pointer rather
    // than a bare `this`.
    const QPointer<EditProfileScreen> self(this);
    connect(change, &QPushButton::clicked, this, [self] {
        startDetached(
            [self]() -> QCoro::Task<void> {
                if (self)
                    co_await self->onChangeAvatar();
            },
            QStringLiteral("EditProfileScreen avatar"));
    });
    row->addWidget(change);
    auto *card = new AppCard(content, nullptr, kSt.card);
    card->setObjectName(QStringLiteral("avatarCard"));
    return card;
}

QWidget *EditProfileScreen::buildFieldCard()
{
    auto *content = new QWidget;
    auto *box = titledColumn(content, QStringLiteral("基本信息"), kSt.cardTitleGap);

    _nickname = lineField(QStringLiteral("给自己起个名字"), kNicknameMax, "nicknameField");
    _nickname->setText(_user.nickname());
    box->addWidget(labeledField(QStringLiteral("昵称"), _nickname));
    box->addWidget(new Divider);

    _username = lineField(QStringLiteral("用于账号密码登录"), kUsernameMax, "usernameField");
    _username->setText(_user.username());
    box->addWidget(labeledField(QStringLiteral("用户名"), _username));
    box->addWidget(new Divider);

    auto *bioBox = new QWidget;
    auto *bioColumn = new QVBoxLayout(bioBox);
    bioColumn->setContentsMargins(0, 0, 0, 0);
    bioColumn->setSpacing(kSt.counterGap);
    _bio = new QPlainTextEdit;
    _bio->setObjectName(QStringLiteral("bioField"));
    _bio->setPlaceholderText(QStringLiteral("写点什么…"));
    _bio->setFont(theme::font(kSt.field));
    theme::setRole(_bio, theme::Role::OutlinedField);
    _bio->setTabChangesFocus(true);
    // The height is fixed from the font: with a line spacing of 20, three lines and 24 extra, the
    // field would be 84 pixels high. Longer text scrolls.
    const int lines = QFontMetrics(_bio->font()).lineSpacing() * kSt.bioLines;
    _bio->setFixedHeight(lines + kSt.bioExtraHeight);
    _bio->setPlainText(_user.bio().left(kBioMax));
    bioColumn->addWidget(_bio);
    _bioCounter = textLabel(QString(), theme::font(kSt.secondary), kSt.secondary.color);
    _bioCounter->setObjectName(QStringLiteral("bioCounter"));
    _bioCounter->setAlignment(Qt::AlignRight);
    bioColumn->addWidget(_bioCounter);
    // Enforces the length limit and shows the count. QPlainTextEdit has no maximum length of its
    // own, so the text is cut after each change: 205 characters become 200 and the counter reads
    // "200/200".
    auto updateCounter = [this] {
        QString text = _bio->toPlainText();
        if (text.size() > kBioMax) {
            // Typing or pasting past the limit keeps the first characters.
            QSignalBlocker block(_bio);
            text.truncate(kBioMax);
            _bio->setPlainText(text);
            // setPlainText() puts the cursor at the start; moving it to the end lets the user go
            // on typing there.
            QTextCursor cursor = _bio->textCursor();
            cursor.movePosition(QTextCursor::End);
            _bio->setTextCursor(cursor);
        }
        _bioCounter->setText(QStringLiteral("%1/%2").arg(text.size()).arg(kBioMax));
    };
    connect(_bio, &QPlainTextEdit::textChanged, this, updateCounter);
    // The initial text was set before the connection existed, so the counter needs this one call
    // by hand.
    updateCounter();
    box->addWidget(labeledField(QStringLiteral("个性签名"), bioBox));

    auto *card = new AppCard(content, nullptr, kSt.card);
    card->setObjectName(QStringLiteral("fieldCard"));
    return card;
}

// The phone number's state and the action that binds or changes it.
QHBoxLayout *EditProfileScreen::_makePhoneRow()
{
    auto *row = new QHBoxLayout;
    row->setSpacing(kSt.phoneRowGap);
    row->addWidget(new IconView(icons::glyph(icons::Icon::Phone), kSt.phoneIcon, palette::primary.color()));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(kSt.phoneTextGap);
    texts->addWidget(textLabel(QStringLiteral("手机号"), theme::font(kSt.label), kSt.label.color));
    // Left empty here, like the action button's caption below; refreshPhone() fills in both.
    _phoneStatus = textLabel(QString(), theme::font(kSt.secondary), kSt.secondary.color);
    _phoneStatus->setObjectName(QStringLiteral("phoneStatus"));
    texts->addWidget(_phoneStatus);
    row->addLayout(texts, 1);
    _phoneAction = textButton(QString(), theme::Role::PrimaryTextButton, "phoneActionButton");
    connect(_phoneAction, &QPushButton::clicked, this, &EditProfileScreen::openPhoneEditor);
    row->addWidget(_phoneAction);
    return row;
}

// The new number, its code and 取消, shown while the number is edited.
void EditProfileScreen::_makePhoneEditor()
{
    _phoneEditor = new QWidget;
    _phoneEditor->setObjectName(QStringLiteral("phoneEditor"));
    auto *editor = new QVBoxLayout(_phoneEditor);
    editor->setContentsMargins(0, kSt.editorTop, 0, 0);
    editor->setSpacing(kSt.editorGap);
    _phone = lineField(QStringLiteral("请输入新手机号"), kPhoneMax, "phoneField");
    // Lets digits through and also the empty text, so the field can be cleared while typing.
    _phone->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), _phone));
    _phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    // The text is set before textChanged is connected. The other way round, refreshPhone() would
    // run while the code row and its button are not yet built.
    _phone->setText(_boundPhone.value_or(QString()));
    connect(_phone, &QLineEdit::textChanged, this, &EditProfileScreen::refreshPhone);
    editor->addWidget(_phone);

    editor->addWidget(_makeCodeRow());

    QPushButton *cancel = textButton(QStringLiteral("取消"), theme::Role::SecondaryTextButton, "cancelPhoneButton");
    connect(cancel, &QPushButton::clicked, this, &EditProfileScreen::cancelPhoneEditor);
    editor->addWidget(cancel, 0, Qt::AlignRight);
}

// The code field and the button that sends a code.
QWidget *EditProfileScreen::_makeCodeRow()
{
    _codeRow = new QWidget;
    _codeRow->setObjectName(QStringLiteral("codeRow"));
    auto *codeRow = new QHBoxLayout(_codeRow);
    codeRow->setContentsMargins(0, 0, 0, 0);
    codeRow->setSpacing(kSt.codeGap);
    _code = lineField(QStringLiteral("短信验证码"), kCodeLength, "codeField", true);
    _code->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), _code));
    _code->setInputMethodHints(Qt::ImhDigitsOnly);
    codeRow->addWidget(_code, 1);
    _codeButton = new QPushButton;
    _codeButton->setObjectName(QStringLiteral("codeButton"));
    _codeButton->setFixedSize(kSt.codeButton);
    _codeButton->setCursor(Qt::PointingHandCursor);
    _codeButton->setFont(theme::font(kSt.codeButtonText));
    theme::setRole(_codeButton, theme::Role::ProfileCodeButton);
    // The spinner sits in a layout inside the button, centred over the place of the caption.
    // refreshPhone() empties the caption while the spinner is visible.
    auto *spinnerBox = new QHBoxLayout(_codeButton);
    _codeSpinner = new ProgressSpinner(kSt.codeSpinner, kSt.codeSpinnerStroke, palette::onPrimary.color(), _codeButton);
    spinnerBox->addWidget(_codeSpinner, 0, Qt::AlignCenter);
    // The request can finish after the page has closed, so the task holds a guarded pointer.
    const QPointer<EditProfileScreen> self(this);
    connect(_codeButton, &QPushButton::clicked, this, [self] {
        startDetached(
            [self]() -> QCoro::Task<void> {
                if (self)
                    co_await self->sendPhoneCode();
            },
            QStringLiteral("EditProfileScreen code"));
    });
    codeRow->addWidget(_codeButton);
    return _codeRow;
}

// Puts the phone row above the editor. Both are always created; refreshPhone() decides what is
// visible.
QWidget *EditProfileScreen::buildPhoneCard()
{
    auto *content = new QWidget;
    auto *box = titledColumn(content, QStringLiteral("账号安全"), kSt.phoneTitleGap);

    box->addLayout(_makePhoneRow());

    _makePhoneEditor();
    box->addWidget(_phoneEditor);

    auto *card = new AppCard(content, nullptr, kSt.card);
    card->setObjectName(QStringLiteral("phoneCard"));
    return card;
}

// Tells whether saving has to include a new phone number. A closed editor means no, whatever its
// field holds; so do an empty field and the number already bound. The code row's visibility and
// the code check in save() both rest on this answer.
bool EditProfileScreen::hasPhoneChange() const
{
    if (!_editingPhone)
        return false;
    const QString phone = _phone->text().trimmed();
    return !phone.isEmpty() && phone != _boundPhone.value_or(QString());
}

void EditProfileScreen::refreshAvatar()
{
    _avatar->setLetter(AvatarCircle::letterFor(_user.username()));
    _avatar->setImageUrl(_stores.avatars().urlFor(_user.avatar()));
}

// Derives the whole phone card from _boundPhone, _editingPhone, _sendingCode, _countdown and the
// typed number. Code that changes one of these calls this afterwards, and typing in the phone
// field does so through textChanged.
void EditProfileScreen::refreshPhone()
{
    const bool bound = _boundPhone && !_boundPhone->isEmpty();
    // A missing number comes first: the hint that none is bound stays even while the editor is
    // open.
    if (!bound)
        _phoneStatus->setText(QStringLiteral("未绑定，绑定后可用验证码登录"));
    else if (_editingPhone)
        _phoneStatus->setText(QStringLiteral("更换后需短信验证"));
    else
        _phoneStatus->setText(maskPhone(*_boundPhone));
    _phoneAction->setText(bound ? QStringLiteral("更换") : QStringLiteral("绑定"));
    _phoneAction->setVisible(!_editingPhone);
    _phoneEditor->setVisible(_editingPhone);
    _codeRow->setVisible(hasPhoneChange());
    _codeSpinner->setVisible(_sendingCode);
    // While a code is requested the spinner replaces the caption. Afterwards a countdown of 42
    // reads "42 s", and at 0 the button offers a new code and can be pressed again.
    if (_sendingCode)
        _codeButton->setText(QString());
    else
        _codeButton->setText(_countdown == 0 ? QStringLiteral("获取验证码") : QStringLiteral("%1 s").arg(_countdown));
    _codeButton->setEnabled(!_sendingCode && _countdown == 0);
}

void EditProfileScreen::openPhoneEditor()
{
    _editingPhone = true;
    // Makes the editor visible first, so the focus goes to a field that is on screen.
    refreshPhone();
    _phone->setFocus();
}

// Throws the edit away: the field returns to the bound number, and the code and the countdown are
// cleared, so reopening starts afresh.
void EditProfileScreen::cancelPhoneEditor()
{
    _editingPhone = false;
    {
        // Without the block, setText() would trigger refreshPhone() in the middle of the reset.
        // The call at the end covers it all.
        QSignalBlocker block(_phone);
        _phone->setText(_boundPhone.value_or(QString()));
    }
    _code->clear();
    stopCountdown();
    refreshPhone();
}

// Resets the number as well as the timer, because a leftover count would keep the code button
// disabled. It does not repaint the card; callers that stay on the page call refreshPhone().
void EditProfileScreen::stopCountdown()
{
    _countdown = 0;
    _countdownTimer.stop();
}

// Counts down by one per timeout. From 60, the sixtieth tick reaches 0 and enables the button, and
// the next one finds nothing left and stops the timer.
void EditProfileScreen::tick()
{
    if (_countdown < 1) {
        _countdown = 0;
        _countdownTimer.stop();
    } else {
        --_countdown;
    }
    refreshPhone();
}

// Fetches the user and adopts the phone number found there. The result is read from the auth
// provider's user; with no user or an empty number the card stays as it is.
QCoro::Task<void> EditProfileScreen::loadBoundPhone()
{
    const QPointer<EditProfileScreen> self(this);
    AuthProvider &auth = _stores.auth();
    // The lambda refers to the local `auth`, which stays valid in the coroutine's frame across the
    // wait.
    auto reload = RequestScope::call(this, [&] { return auth.fetchUser(); });
    co_await std::move(reload);
    if (!self)
        co_return;
    const QString phone = auth.user() ? auth.user()->phone() : QString();
    if (phone.isEmpty())
        co_return;
    _boundPhone = phone;
    {
        // Blocked so that the card is refreshed once, after the field and _boundPhone agree.
        QSignalBlocker block(_phone);
        _phone->setText(phone);
    }
    refreshPhone();
}

QCoro::Task<void> EditProfileScreen::sendPhoneCode()
{
    // Covers presses that arrive while a request runs or the countdown is on, in addition to the
    // disabled button.
    if (_sendingCode || _countdown > 0)
        co_return;
    const QString phone = _phone->text().trimmed();
    // Only the length is tested; the field's validator already keeps typed input to digits. Ten
    // digits, for example, bring up the message and send no request.
    if (phone.size() != 11) {
        showAppToast(this, QStringLiteral("请输入 11 位手机号"), {.error = true});
        co_return;
    }
    // Set before the wait, so a second call returns at the check above and the spinner shows right
    // away.
    _sendingCode = true;
    refreshPhone();
    const QPointer<EditProfileScreen> self(this);
    AuthProvider &auth = _stores.auth();
    // A code the server echoes is not shown.
    co_await auth.sendSmsCode(phone, QStringLiteral("bind"));
    if (!self)
        co_return;
    _sendingCode = false;
    // The call's outcome is read from the provider: no error means the code was sent. A failure
    // starts no countdown, so the user can try again at once.
    if (!auth.error()) {
        _countdown = 60;
        // Stopping first drops a running interval, so the first second of the new countdown has
        // its full length.
        _countdownTimer.stop();
        _countdownTimer.start();
    } else {
        showAppToast(this, *auth.error(), {.error = true});
    }
    refreshPhone();
}

// Opens the avatar page and waits until it closes. The user is then fetched again whether or not
// an upload took place, as the page does not report that.
QCoro::Task<void> EditProfileScreen::onChangeAvatar()
{
    const QPointer<EditProfileScreen> self(this);
    AuthProvider &auth = _stores.auth();
    co_await EditAvatarScreen::open(this, _stores);
    if (!self)
        co_return;
    auto reload = RequestScope::call(this, [&] { return auth.fetchUser(); });
    co_await std::move(reload);
    if (!self)
        co_return;
    // _user is not replaced as a whole, since its other fields are what save() compares the input
    // with. Nickname, username and bio typed so far stay in their widgets.
    if (auth.user()) {
        _user.takeAvatarOf(*auth.user());
    }
    refreshAvatar();
}

// Validates, skips the request when nothing changed, and otherwise sends the fields and leaves on
// success. The input is read into locals up front, so edits made during the request do not mix
// with what was sent.
QCoro::Task<void> EditProfileScreen::save()
{
    const QString nickname = _nickname->text().trimmed();
    const QString username = _username->text().trimmed();
    const QString bio = _bio->toPlainText().trimmed();
    const bool phoneChange = hasPhoneChange();
    const QString code = _code->text().trimmed();

    // Matters only with a new number: a code left in the field without a phone change is ignored.
    if (phoneChange && code.size() != kCodeLength) {
        showAppToast(this, QStringLiteral("请输入 6 位验证码"), {.error = true});
        co_return;
    }
    // Nothing differs from the user handed in, so the page closes without a request or a message.
    if (!phoneChange && nickname == _user.nickname() && username == _user.username() && bio == _user.bio()) {
        leave();
        co_return;
    }

    // An empty field is passed as none rather than as an empty string.
    auto orNone = [](const QString &text) { return text.isEmpty() ? std::nullopt : std::optional<QString>(text); };
    AuthProvider::ProfileChanges changes;
    changes.nickname = orNone(nickname);
    changes.username = orNone(username);
    changes.bio = orNone(bio);
    const QString phone = _phone->text().trimmed();
    // Number and code travel together; without a phone change both stay unset.
    if (phoneChange) {
        changes.phone = phone;
        changes.verificationCode = code;
    }

    _saving = true;
    const QPointer<EditProfileScreen> self(this);
    AuthProvider &auth = _stores.auth();
    const bool ok = co_await auth.updateProfile(changes);
    if (!self)
        co_return;
    _saving = false;
    // The page stays open with its input, so the user can correct it and save again. The fallback
    // text appears when the provider gives no error of its own.
    if (!ok) {
        showAppToast(this, auth.error().value_or(QStringLiteral("更新失败")), {.error = true});
        co_return;
    }
    // Takes over the number as sent, not as the field reads now, and closes the editor, so the
    // card is consistent before the page goes.
    if (phoneChange) {
        _boundPhone = phone;
        _editingPhone = false;
        _code->clear();
        stopCountdown();
        refreshPhone();
    }
    // When the phone and other fields changed together, the message speaks of the phone. It is
    // shown before leave(), while this page still stands in the navigator.
    showAppToast(this, phoneChange ? QStringLiteral("手机号已更换") : QStringLiteral("资料已更新"), {.success = true});
    leave();
}
