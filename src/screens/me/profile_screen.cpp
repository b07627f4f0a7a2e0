/*
 * Shows the signed-in user, a menu of account actions and a sign-out button, and runs each action
 * as a detached coroutine. The constructor builds the widgets, fills them from the stored user and
 * then starts the profile and device loads from a zero-delay timer. Load results go into _user,
 * _devices and _devicesUnloaded, from which showUser() and showDeviceCount() redraw. Menu clicks
 * pass through addRow() and runRow() to a member coroutine. The page can be deleted during a wait,
 * so code that continues on it checks a QPointer first.
 */
#include "screens/me/profile_screen.h"

#include "config/app_version.h"
#include "providers/app_stores.h"
#include "providers/auth_provider.h"
#include "providers/avatar_provider.h"
#include "providers/update_provider.h"
#include "screens/guide/onboarding_center_screen.h"
#include "screens/me/account_styles.h"
#include "screens/me/avatar_circle.h"
#include "screens/me/delete_account_verify_dialog.h"
#include "screens/me/devices_sheet.h"
#include "screens/me/feedback_sheet.h"
#include "screens/me/privacy_policy_screen.h"
#include "screens/me/profile_menu_row.h"
#include "screens/update/update_notice_dialog.h"
#include "services/request_scope.h"
#include "utils/app_error.h"
#include "utils/detached_task.h"
#include "widgets/app_card.h"
#include "widgets/app_toast.h"
#include "widgets/decision_dialog.h"
#include "widgets/divider.h"
#include "widgets/navigator.h"
#include "widgets/plain_tool_tip.h"
#include "widgets/scroll_column.h"
#include "widgets/shown_text.h"
#include "widgets/theme/style_roles.h"
#include "widgets/theme/theme.h"
#include "widgets/toast_host.h"
#include "widgets/ui_context.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using Icon = icons::Icon;

namespace {

const theme::ProfileScreenStyle &kSt = st::profileScreen;

// A text the user shows, or the fallback when it is empty.
QString orFallback(const QString &text, const QString &fallback)
{
    return text.isEmpty() ? fallback : text;
}

// Takes the first character of the user name in upper case, so "alice" gives "A". No user or an
// empty name gives "U".
QString avatarLetter(const std::optional<User> &user)
{
    const QString name = user ? user->username() : QString();
    return name.isEmpty() ? QStringLiteral("U") : name.left(1).toUpper();
}

void showColoredBar(QWidget *context, const QString &message, theme::ColorToken color)
{
    // Without a toast host above the context the message is dropped silently.
    if (ToastHost *host = ToastHost::of(context)) {
        SnackBar bar;
        bar.message = message;
        bar.background = color;
        bar.floating = false;
        host->show(std::move(bar));
    }
}

}  // namespace

ProfileScreen::ProfileScreen(AppStores &stores, QWidget *parent) : QWidget(parent), _stores(stores)
{
    // The signed-in user as stored: the card and the deletion know the phone
    // before the reload answers.
    _user = stores.auth().user();
    setObjectName(QStringLiteral("ProfileScreen"));
    setAutoFillBackground(true);
    QPalette bg = palette();
    bg.setColor(QPalette::Window, palette::page);
    setPalette(bg);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new ScrollColumn(ScrollColumn::NoHorizontalBar | ScrollColumn::Narrowed, this);
    scroll->setObjectName(QStringLiteral("profileScroll"));
    outer->addWidget(scroll);

    QWidget *column = scroll->content();
    column->setObjectName(QStringLiteral("profileColumn"));
    QVBoxLayout *content = scroll->column();
    const int margin = ui::cardMargin(this);
    content->setContentsMargins(0, theme::metrics::space16, 0, theme::metrics::space24);

    // The callbacks below copy this pointer instead of relying on `this`, as the tasks they start
    // can outlast the page.
    const QPointer<ProfileScreen> guard(this);
    // The card must be built before showUser() and showDeviceCount() run, since it creates the
    // labels, the avatar and the rows they fill.
    content->addLayout(_buildCard(margin));
    content->addSpacing(theme::metrics::space24);
    content->addLayout(_buildSignOut(column, guard));
    content->addStretch(1);

    QWidget *constrained = scroll->widget();
    constrained->setObjectName(QStringLiteral("profileContent"));
    constrained->setPalette(bg);

    // Shows what is already known, so the first frame is not blank while the loads are still to
    // come.
    showUser();
    showDeviceCount();
    applyScale();

    // After the first frame: the user, then the devices, neither awaited.
    QTimer::singleShot(0, this, [guard] {
        if (!guard)
            return;
        // Two separate tasks, so the device list does not wait for the profile's answer.
        startDetached(
            [guard]() -> QCoro::Task<void> {
                if (guard)
                    co_await guard->_loadProfile();
            },
            QStringLiteral("ProfileScreen._loadProfile"));
        startDetached(
            [guard]() -> QCoro::Task<void> {
                if (guard)
                    co_await guard->_loadDevices();
            },
            QStringLiteral("ProfileScreen._loadDevices"));
    });
}

// The card: header, divider, menu, and the destructive row.
QHBoxLayout *ProfileScreen::_buildCard(int margin)
{
    auto *cardBody = new QWidget;
    auto *card = new AppCard(cardBody, nullptr, st::profileScreen.card);
    card->setObjectName(QStringLiteral("profileCard"));
    auto *cardColumn = new QVBoxLayout(cardBody);
    // No side margins, so the tint of a normal row reaches the card's edges. The destructive row
    // gets its own inset from dangerBox.
    cardColumn->setContentsMargins(0, 0, 0, theme::metrics::space12);
    cardColumn->setSpacing(0);

    cardColumn->addLayout(_buildUserHeader(cardBody));
    cardColumn->addWidget(new Divider(cardBody));
    _addMenuRows(cardColumn);

    auto *cardBox = new QHBoxLayout;
    cardBox->setContentsMargins(margin, 0, margin, 0);
    cardBox->addWidget(card);
    return cardBox;
}

// The avatar beside the nickname and the bio.
QHBoxLayout *ProfileScreen::_buildUserHeader(QWidget *cardBody)
{
    auto *header = new QHBoxLayout;
    header->setContentsMargins(kSt.headerPadding, kSt.headerPadding, kSt.headerPadding, kSt.headerPadding);
    header->setSpacing(theme::metrics::space16);
    _avatar = new AvatarCircle(_stores.avatars(), kSt.avatarRadius, kSt.avatarLetter, cardBody, QFont::DemiBold);
    _avatar->setObjectName(QStringLiteral("profileAvatar"));
    header->addWidget(_avatar, 0, Qt::AlignVCenter);
    auto *names = new QVBoxLayout;
    names->setSpacing(theme::metrics::space4);
    _nickname = new QLabel(cardBody);
    _nickname->setObjectName(QStringLiteral("nicknameLabel"));
    _nickname->setTextFormat(Qt::PlainText);
    _bio = new QLabel(cardBody);
    _bio->setObjectName(QStringLiteral("bioLabel"));
    _bio->setTextFormat(Qt::PlainText);
    _bio->setMinimumWidth(1);
    // The label's text is cut to its width, so the text must not decide the width. Ignoring the
    // size hint lets the layout shrink the label; otherwise a long bio would hold the page wide.
    _bio->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    theme::setTextColor(_bio, kSt.bio.color);
    names->addWidget(_nickname);
    names->addWidget(_bio);
    header->addLayout(names, 1);
    return header;
}

// The account's pages and actions, the destructive one last on its own tint.
void ProfileScreen::_addMenuRows(QVBoxLayout *cardColumn)
{
    cardColumn->addWidget(addRow(QStringLiteral("editProfile"),
                                 new ProfileMenuRow(Icon::Edit, QStringLiteral("编辑资料")),
                                 &ProfileScreen::_openEditProfile));
    cardColumn->addWidget(addRow(QStringLiteral("changePassword"),
                                 new ProfileMenuRow(Icon::Lock, QStringLiteral("修改密码")),
                                 &ProfileScreen::_openChangePassword));
    cardColumn->addWidget(addRow(
        QStringLiteral("onboarding"),
        new ProfileMenuRow(Icon::Assistant, QStringLiteral("操作引导"), QStringLiteral("主流程上手 · 分模块重看")),
        &ProfileScreen::_openOnboarding));
    cardColumn->addWidget(
        addRow(QStringLiteral("feedback"),
               new ProfileMenuRow(Icon::Feedback, QStringLiteral("意见反馈"), QStringLiteral("功能建议 · Bug 上报")),
               &ProfileScreen::_openFeedback));
    // The name "devices" is also the key by which showDeviceCount() finds this row, so both must
    // change together. The subtitle starts empty and is filled there.
    cardColumn->addWidget(addRow(QStringLiteral("devices"),
                                 new ProfileMenuRow(Icon::Devices, QStringLiteral("登录设备"), QString()),
                                 &ProfileScreen::_openDevices));
    cardColumn->addWidget(addRow(QStringLiteral("privacy"),
                                 new ProfileMenuRow(Icon::PrivacyTip, QStringLiteral("隐私政策")),
                                 &ProfileScreen::_openPrivacyPolicy));
    cardColumn->addWidget(addRow(QStringLiteral("version"),
                                 new ProfileMenuRow(Icon::InfoOutline, QStringLiteral("版本"),
                                                    QStringLiteral("v%1（点击检查更新）").arg(appVersion)),
                                 &ProfileScreen::_checkForUpdate));
    cardColumn->addSpacing(theme::metrics::space12);
    auto *dangerBox = new QHBoxLayout;
    dangerBox->setContentsMargins(theme::metrics::space12, 0, theme::metrics::space12, 0);
    dangerBox->addWidget(addRow(
        QStringLiteral("deleteAccount"),
        new ProfileMenuRow(Icon::Logout, QStringLiteral("注销账户"), QString(), ProfileMenuRow::Kind::Destructive),
        &ProfileScreen::_confirmDeleteAccount));
    cardColumn->addLayout(dangerBox);
}

QHBoxLayout *ProfileScreen::_buildSignOut(QWidget *column, const QPointer<ProfileScreen> &guard)
{
    _signOut = new QPushButton(QStringLiteral("退出登录"), column);
    _signOut->setObjectName(QStringLiteral("signOutButton"));
    _signOut->setCursor(Qt::PointingHandCursor);
    _signOut->setMinimumHeight(kSt.signOutMinHeight);
    theme::setRole(_signOut, theme::Role::SignOutButton);
    connect(_signOut, &QPushButton::clicked, this, [guard] {
        startDetached(
            [guard]() -> QCoro::Task<void> {
                // The guard is the lambda's only way to the page, so a page that is already gone
                // means no question is asked.
                if (guard)
                    co_await guard->_confirmLogout();
            },
            QStringLiteral("ProfileScreen._confirmLogout"));
    });
    auto *signOutBox = new QHBoxLayout;
    signOutBox->setContentsMargins(theme::metrics::space16, 0, theme::metrics::space16, 0);
    signOutBox->addWidget(_signOut);
    return signOutBox;
}

// Registers the row and ties its click to a member coroutine. The name must be unique, because it
// is the key in _rows: a second row with the same name would replace the first there and leave it
// out of font scaling.
ProfileMenuRow *ProfileScreen::addRow(const QString &name, ProfileMenuRow *row, RowAction action)
{
    row->setObjectName(QStringLiteral("menu.") + name);
    _rows.insert(name, row);
    const QPointer<ProfileScreen> guard(this);
    connect(row, &QAbstractButton::clicked, this, [guard, action, name] {
        // The page pointer and the action are passed as arguments, so they are copied into the
        // coroutine's frame and do not depend on this lambda staying alive.
        startDetached([guard, action] { return runRow(guard.data(), action); },
                      QStringLiteral("ProfileScreen row ") + name);
    });
    return row;
}

QCoro::Task<void> ProfileScreen::runRow(ProfileScreen *page, RowAction action)
{
    // A null page, deleted before the action could start, ends the task without doing anything.
    if (page)
        co_await (page->*action)();
}

void ProfileScreen::resizeEvent(QResizeEvent *event)
{
    // Runs before the scale is applied, which then works with the page's new size.
    QWidget::resizeEvent(event);
    applyScale();
}

void ProfileScreen::applyScale()
{
    // Read afresh on each call, so one method serves construction, resizing and a changed user.
    const qreal scale = ui::fontScale(this);
    _nickname->setFont(theme::font(st::profileScreen.nickname, scale));
    _bio->setFont(theme::font(st::profileScreen.bio, scale));
    for (ProfileMenuRow *row : std::as_const(_rows))
        row->setFontScale(scale);
    // One line, cut with an ellipsis.
    const int width = qMax(_bio->width(), st::profileScreen.bioMinWidth);
    // Cuts from the full _bioText, not from the label's present text, so widening the window
    // brings back what was cut. The fonts are set before this because the cut depends on their
    // metrics. If bioMinWidth were 120 and the label still 40 wide, the text would be cut for 120.
    _bio->setText(ui::elided(QFontMetrics(_bio->font()), _bioText, width));
}

void ProfileScreen::showUser()
{
    const User user = _user.value_or(User());
    _nickname->setText(ui::shownText(orFallback(user.nickname(), QStringLiteral("未设置"))));
    _bioText = ui::shownText(orFallback(user.bio(), QStringLiteral("未设置")));
    // Carries the whole bio, as the label may show only its beginning.
    _bio->setToolTip(plainToolTip(_bioText));
    _avatar->setLetter(avatarLetter(_user));
    const QString avatar = user.avatar();
    // The URL is set only when the avatar has changed, so a reload that brings the same one leaves
    // the shown picture alone.
    if (avatar != _avatarShown) {
        _avatarShown = avatar;
        _avatar->setImageUrl(_stores.avatars().urlFor(avatar));
    }
    // Comes last because it writes _bioText into the label; without it the old bio would stay on
    // screen.
    applyScale();
}

void ProfileScreen::showDeviceCount()
{
    // Gives null when no such row is registered, and there is then nothing to update.
    ProfileMenuRow *row = _rows.value(QStringLiteral("devices"));
    if (!row)
        return;
    // A list that could not be loaded is not an empty one.
    if (_devicesUnloaded)
        row->setSubtitle(DevicesSheet::unloadedText);
    else
        row->setSubtitle(_devices.isEmpty() ? QStringLiteral("暂无设备")
                                            : QStringLiteral("%1 台设备").arg(_devices.size()));
}

QCoro::Task<void> ProfileScreen::_loadProfile()
{
    AuthProvider &auth = _stores.auth();
    if (!auth.isSignedIn())
        co_return;
    // Taken before the wait, so that the check after it can tell whether the page was deleted
    // meanwhile.
    const QPointer<ProfileScreen> self(this);
    auto reload = RequestScope::call(this, [&] { return auth.getCurrentUser(); });
    std::optional<User> user = co_await std::move(reload);
    if (!self)
        co_return;
    // The store's user after the reload: a failure keeps it, a 401 drops it.
    _user = std::move(user);
    showUser();
}

QCoro::Task<void> ProfileScreen::_loadDevices()
{
    AuthProvider &auth = _stores.auth();
    if (!auth.isSignedIn())
        co_return;
    const QPointer<ProfileScreen> self(this);
    // Tells a failed fetch (no value) from a successful one that found no devices (an empty list).
    std::optional<QList<Device>> list;
    try {
        auto read = RequestScope::call(this, [&] { return auth.listDevices(); });
        list = co_await std::move(read);
    } catch (const std::exception &) {
        // Told on the row below.
    }
    // Comes before any member is touched, and covers both the failed and the successful fetch.
    if (!self)
        co_return;
    // A failed fetch keeps the previous list; the row says it is not known.
    if (!list) {
        _devicesUnloaded = true;
        showDeviceCount();
        co_return;
    }
    // List and flag change together: a success after a failure clears the flag, so three devices
    // show as "3 台设备" again.
    _devices = std::move(*list);
    _devicesUnloaded = false;
    showDeviceCount();
}

QCoro::Task<void> ProfileScreen::_openEditProfile()
{
    // A copy in the coroutine's frame keeps the callback and its captures alive during the wait,
    // even if the page is deleted.
    const EditProfileOpener opener = _editProfileOpener;
    if (!opener)
        co_return;
    const QPointer<ProfileScreen> self(this);
    // The opener gets its own copy, so edits there do not alter _user. The page sees them through
    // the reload below.
    User copy = _user.value_or(User());
    co_await opener(this, std::move(copy));
    if (!self)
        co_return;
    // Reloads however the edit page was closed, as the opener returns no result. It is not
    // awaited, so this action ends here.
    startDetached(
        [self]() -> QCoro::Task<void> {
            if (self)
                co_await self->_loadProfile();
        },
        QStringLiteral("ProfileScreen._loadProfile"));
}

QCoro::Task<void> ProfileScreen::_openChangePassword()
{
    if (_changePasswordOpener)
        _changePasswordOpener(this);
    // Nothing is awaited here, but the method must be a coroutine to fit RowAction. The opener
    // starts its own task, so this one finishes at once.
    co_return;
}

QCoro::Task<void> ProfileScreen::_openOnboarding()
{
    co_await OnboardingCenterScreen::open(this, _stores, false);
}

QCoro::Task<void> ProfileScreen::_openFeedback()
{
    co_await FeedbackSheet::open(this, _stores.auth());
}

QCoro::Task<void> ProfileScreen::_openDevices()
{
    const QPointer<ProfileScreen> self(this);
    // The callback below keeps this pointer instead of going through the page, so a deactivation
    // can still run after the page is gone.
    AuthProvider *auth = &_stores.auth();
    // Named arguments: g++ 12 mishandles temporaries inside a co_await expression.
    std::optional<QList<Device>> devices;
    // Left without a value when the last fetch failed, so the sheet is not handed an outdated or
    // empty list as if it were current.
    if (!_devicesUnloaded)
        devices = _devices;
    std::optional<QString> current = auth->deviceId();
    // self.data() is read at the time of the call, so it may be null by then; deactivate() accepts
    // that.
    DevicesSheet::Deactivate onDeactivate = [auth, self](QString id) { return deactivate(*auth, self.data(), id); };
    QCoro::Task<void> sheet = DevicesSheet::open(this, std::move(devices), std::move(current), std::move(onDeactivate));
    co_await std::move(sheet);
}

// Asks the server to drop one device and reports whether it did. The id is taken by value because
// a reference could dangle once the coroutine is suspended. An exception is logged and becomes
// false, so the caller has a single kind of failure to handle.
QCoro::Task<bool> ProfileScreen::deactivate(AuthProvider &auth, ProfileScreen *screen, QString id)
{
    // Taken before the first wait: the page may go while the request runs.
    const QPointer<ProfileScreen> page(screen);
    bool done = false;
    try {
        done = co_await auth.deactivateDevice(id);
    } catch (const std::exception &e) {
        qWarning().noquote() << "ProfileScreen: device deactivation failed:" << e.what();
    }
    // The server's result is returned even if the page is gone; only the local list and its count
    // depend on the page. Removing one of three devices makes the row read "2 台设备".
    if (done && page) {
        page->_devices.removeIf([&id](const Device &d) { return d.id() == id; });
        page->showDeviceCount();
    }
    co_return done;
}

QCoro::Task<void> ProfileScreen::_openPrivacyPolicy()
{
    // Without a navigator no page is created, so none is left without an owner.
    if (Navigator *nav = Navigator::of(this))
        nav->push(new PrivacyPolicyScreen);
    co_return;
}

QCoro::Task<void> ProfileScreen::_checkForUpdate()
{
    const QPointer<ProfileScreen> self(this);
    try {
        auto checking = RequestScope::call(this, [this] { return _stores.updates().check(); });
        const std::optional<UpdateInfo> info = co_await std::move(checking);
        if (!self)
            co_return;
        // No value means that the check itself failed, which is told apart from being up to date.
        if (!info) {
            showAppToast(this, QStringLiteral("检查更新失败，请稍后重试"), {.error = true});
            co_return;
        }
        // Both flags must be false to report the latest version: a forced notice opens the dialog
        // even when hasUpdate() is false.
        if (!info->hasUpdate() && !info->isForced()) {
            showAppToast(this, QStringLiteral("已是最新版本 v") + appVersion, {.success = true});
            co_return;
        }
        // Awaited inside the try block, so an exception from the dialog also ends in the toast
        // below.
        co_await showUpdateDialog(this, _stores.updates(), *info, info->isForced());
    } catch (const std::exception &e) {
        // The toast needs a living widget, so with the page gone the error is dropped.
        if (self)
            showAppToast(self, QStringLiteral("检查更新失败：") + AppError::from(e), {.error = true});
    }
}

QCoro::Task<void> ProfileScreen::_confirmLogout()
{
    const QPointer<ProfileScreen> self(this);
    // Taken before the question is asked, so the code after the wait does not need the page to
    // reach it.
    AuthProvider &auth = _stores.auth();
    DecisionDialog::Options question{.title = QStringLiteral("退出登录"),
                                     .content = QStringLiteral("确定要退出登录吗？"),
                                     .confirmLabel = QStringLiteral("退出")};
    const bool confirmed = co_await askDecision(this, std::move(question));
    if (!confirmed)
        co_return;
    // Runs once confirmed, even if the page has gone meanwhile; only the move to the sign-in page
    // needs the page.
    co_await auth.logout();
    if (self)
        self->leaveForSignIn();
}

void ProfileScreen::leaveForSignIn()
{
    // Replaces the current page instead of pushing on top of it, so going back does not return to
    // this account page.
    if (Navigator *navigator = Navigator::of(this))
        navigator->pushReplacementNamed(QStringLiteral("/login"));
}

QCoro::Task<void> ProfileScreen::_confirmDeleteAccount()
{
    AuthProvider &auth = _stores.auth();
    const QString phone = _user ? _user->phone() : QString();
    // An account with a phone number goes through the verification dialog, which receives that
    // number. One without a number gets a plain warning to confirm.
    if (!phone.isEmpty()) {
        co_await _showDeleteVerifyDialog(auth);
        co_return;
    }
    const QPointer<ProfileScreen> self(this);
    DecisionDialog::Options question{.title = QStringLiteral("注销账户"),
                                     .content = DeleteAccountVerifyDialog::warningText,
                                     .confirmLabel = QStringLiteral("确认注销"),
                                     .confirmVariant = theme::ButtonVariant::Danger,
                                     .icon = Icon::WarningAmber,
                                     .iconColor = palette::error};
    const bool confirmed = co_await askDecision(this, std::move(question));
    // Unlike signing out, deletion stops if the page is gone, even when it was confirmed, because
    // the next step is a member call on this page.
    if (!self || !confirmed)
        co_return;
    co_await _deleteAccount(auth);
}

QCoro::Task<void> ProfileScreen::_deleteAccount(AuthProvider &auth)
{
    const QPointer<ProfileScreen> self(this);
    const bool deleted = co_await auth.deleteAccount();
    if (!self)
        co_return;
    if (!deleted) {
        // Uses the provider's own message when it has one and a general text otherwise. The user
        // stays signed in and on this page.
        showColoredBar(this, auth.error().value_or(QStringLiteral("注销失败")), palette::error);
        co_return;
    }
    // Shown before leaving, while this widget can still be used to find the toast host.
    showColoredBar(this, QStringLiteral("账户已注销"), palette::success);
    // Not awaited, so the move to the sign-in page does not wait for it. It captures the provider
    // and not the page, which may be replaced before it ends.
    startDetached([&auth]() { return auth.logout(); }, QStringLiteral("ProfileScreen: logout after deletion"));
    leaveForSignIn();
}

QCoro::Task<void> ProfileScreen::_showDeleteVerifyDialog(AuthProvider &auth)
{
    const QPointer<ProfileScreen> self(this);
    // Read before the dialog opens, so a profile reload during the verification does not change
    // the number in use.
    const QString phone = _user ? _user->phone() : QString();
    auto *dialog = new DeleteAccountVerifyDialog(this, auth, phone);
    // Any other result, such as cancelling, leaves the page as it is. Deletion happens in the
    // dialog, so _deleteAccount() is not called on this path.
    const int code = co_await AppDialog::run(dialog);
    // Accepted only once the account is gone.
    if (self && code == QDialog::Accepted)
        self->leaveForSignIn();
}
