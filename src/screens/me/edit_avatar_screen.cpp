/*
 * Shows the signed-in user's avatar and uploads a replacement. Both the camera badge and the text
 * button call startUpload(), which runs pickAndUpload() as a detached task: pick a file, send it,
 * show the new image, then fetch the user again. _uploading blocks a second upload and decides
 * which badge is visible. _closed makes closed() fire once, whether the page is left by its back
 * button or destroyed, and open() waits for that. After each wait the task checks that the page
 * still exists.
 */
#include "screens/me/edit_avatar_screen.h"

#include "models/user.h"
#include "providers/app_stores.h"
#include "providers/auth_provider.h"
#include "providers/avatar_provider.h"
#include "screens/me/account_styles.h"
#include "screens/me/avatar_circle.h"
#include "screens/me/avatar_picker_native.h"
#include "services/request_scope.h"
#include "utils/app_error.h"
#include "utils/detached_task.h"
#include "utils/json/exceptions.h"
#include "utils/signal_or_destroyed.h"
#include "widgets/app_toast.h"
#include "widgets/navigator.h"
#include "widgets/page_frame.h"
#include "widgets/progress_spinner.h"
#include "widgets/theme/icons.h"
#include "widgets/theme/style_roles.h"
#include "widgets/theme/theme.h"
#include "widgets/ui_context.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const theme::EditAvatarScreenStyle &kSt = st::editAvatarScreen;

}  // namespace

// Starts with the file dialog as picker; setPicker() can swap it before or after the page is
// shown.
EditAvatarScreen::EditAvatarScreen(AppStores &stores, QWidget *parent)
    : QWidget(parent), _stores(stores), _picker(AvatarPicker::fileDialog())
{
    setObjectName(QStringLiteral("editAvatarScreen"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    auto *frame = new PageFrame(QStringLiteral("修改头像"), this);
    root->addWidget(frame);
    connect(frame, &PageFrame::backRequested, this, &EditAvatarScreen::leave);
    QVBoxLayout *column = frame->column();
    column->addSpacing(kSt.top);

    column->addWidget(_makeAvatar(), 0, Qt::AlignHCenter);
    column->addSpacing(kSt.avatarGap);

    _choose = new QPushButton(QStringLiteral("选择图片上传"));
    _choose->setObjectName(QStringLiteral("chooseButton"));
    _choose->setCursor(Qt::PointingHandCursor);
    _choose->setIcon(icons::icon(icons::Icon::Upload, palette::primary.color()));
    _choose->setIconSize(QSize(kSt.chooseIcon, kSt.chooseIcon));
    _choose->setFont(theme::font(kSt.choose));
    theme::setButtonVariant(_choose, theme::ButtonVariant::Text);
    connect(_choose, &QPushButton::clicked, this, &EditAvatarScreen::startUpload);
    column->addWidget(_choose, 0, Qt::AlignHCenter);
    column->addSpacing(kSt.chooseGap);

    auto *hint = new QLabel(QStringLiteral("支持 JPG / PNG / WebP，最大 5MB"));
    hint->setTextFormat(Qt::PlainText);
    hint->setObjectName(QStringLiteral("formatHint"));
    hint->setFont(theme::font(kSt.hint, ui::fontScale(this)));
    theme::setTextColor(hint, kSt.hint.color);
    hint->setAlignment(Qt::AlignCenter);
    column->addWidget(hint);

    // Connected before the first rebuild(), so later changes of the signed-in user also reach the
    // avatar. rebuild() uses _avatar and therefore has to follow _makeAvatar().
    connect(&_stores.auth(), &AuthProvider::changed, this, &EditAvatarScreen::rebuild);
    rebuild();
}

EditAvatarScreen::~EditAvatarScreen()
{
    // Covers a page destroyed without leave(), for instance together with its navigator. After
    // leave() the flag is already set and nothing is emitted again.
    if (!_closed) {
        _closed = true;
        Q_EMIT closed();
    }
}

void EditAvatarScreen::setPicker(std::unique_ptr<AvatarPicker> picker)
{
    _picker = std::move(picker);
}

QCoro::Task<void> EditAvatarScreen::open(QWidget *context, AppStores &stores)
{
    Navigator *nav = context ? Navigator::of(context) : nullptr;
    if (!nav)
        co_return;
    auto *page = new EditAvatarScreen(stores);
    nav->push(page);
    SignalOrDestroyed waiter(page, &EditAvatarScreen::closed);
    co_await waiter;
}

// Closes the page: sets the flag, tells the waiters, then pops.
void EditAvatarScreen::leave()
{
    if (_closed)
        return;
    // Set before the signal, so a slot that leads back here returns at once instead of emitting
    // twice.
    _closed = true;
    Q_EMIT closed();
    Navigator *nav = Navigator::of(this);
    // Pops only while this page is on top; otherwise a page lying above it would be removed in its
    // place.
    if (nav && nav->currentPage() == this)
        nav->pop();
}

// The avatar with its badge over the lower right: the camera, or a spinner
// while an upload runs.
QWidget *EditAvatarScreen::_makeAvatar()
{
    auto *holder = new QWidget;
    holder->setFixedSize(kSt.avatarRadius * 2, kSt.avatarRadius * 2);
    _avatar = new AvatarCircle(_stores.avatars(), kSt.avatarRadius, kSt.avatarLetter, holder);
    _avatar->setObjectName(QStringLiteral("avatarCircle"));
    // Places the badge flush with the lower right corner of the avatar's square. With a radius of
    // 50 and a badge of 30, the square is 100 wide and the badge starts at (70, 70).
    const QRect badgeRect(kSt.avatarRadius * 2 - kSt.badge, kSt.avatarRadius * 2 - kSt.badge, kSt.badge, kSt.badge);
    _badge = new QToolButton(holder);
    _badge->setObjectName(QStringLiteral("cameraBadge"));
    _badge->setGeometry(badgeRect);
    _badge->setCursor(Qt::PointingHandCursor);
    _badge->setIcon(icons::icon(icons::Icon::PhotoCamera, palette::onPrimary.color()));
    _badge->setIconSize(QSize(kSt.badgeIcon, kSt.badgeIcon));
    _badge->setToolTip(QStringLiteral("选择图片上传"));
    theme::setRole(_badge, theme::Role::AvatarBadge);
    connect(_badge, &QToolButton::clicked, this, &EditAvatarScreen::startUpload);
    _busyBadge = new QWidget(holder);
    _busyBadge->setObjectName(QStringLiteral("busyBadge"));
    // Shares the camera badge's rectangle; setUploading() shows one and hides the other, so the
    // picture does not shift.
    _busyBadge->setGeometry(badgeRect);
    _busyBadge->setAttribute(Qt::WA_StyledBackground, true);
    theme::setRole(_busyBadge, theme::Role::AvatarBusyBadge);
    auto *busyBox = new QVBoxLayout(_busyBadge);
    busyBox->setContentsMargins(0, 0, 0, 0);
    busyBox->addWidget(
        new ProgressSpinner(kSt.busySpinner, kSt.busySpinnerStroke, palette::onPrimary.color(), _busyBadge), 0,
        Qt::AlignCenter);
    _busyBadge->hide();
    return holder;
}

// Runs at construction and on each change of the auth state. With nobody signed in an empty User
// is used, and the letter is worked out from an empty name.
void EditAvatarScreen::rebuild()
{
    const User user = _stores.auth().user().value_or(User());
    const QString avatar = user.avatar();
    // Filled from the user only while unset: after an upload the uploaded one stays.
    if (!_avatarUrl && !avatar.isEmpty())
        _avatarUrl = _stores.avatars().urlFor(avatar);
    _avatar->setLetter(AvatarCircle::letterFor(user.username()));
    _avatar->setImageUrl(_avatarUrl);
}

// The single place that changes _uploading, which keeps the flag, the two badges and the text
// button in step.
void EditAvatarScreen::setUploading(bool uploading)
{
    _uploading = uploading;
    _badge->setVisible(!uploading);
    _busyBadge->setVisible(uploading);
    _choose->setEnabled(!uploading);
}

// Refuses a press while an upload runs. The flag is not yet set while the picker is open, so
// pickAndUpload() tests it again.
void EditAvatarScreen::startUpload()
{
    if (_uploading)
        return;
    const QPointer<EditAvatarScreen> self(this);
    startDetached(
        [self]() -> QCoro::Task<void> {
            if (self)
                co_await self->pickAndUpload();
        },
        QStringLiteral("EditAvatarScreen upload"));
}

QCoro::Task<void> EditAvatarScreen::pickAndUpload()
{
    const QPointer<EditAvatarScreen> self(this);
    AuthProvider &auth = _stores.auth();
    // This copy keeps the picker alive until the coroutine ends, even if setPicker() replaces it
    // or the page is destroyed meanwhile.
    const std::shared_ptr<AvatarPicker> picker = _picker;
    const std::optional<QByteArray> bytes = co_await picker->pick(this);
    if (!self)
        co_return;
    // A second press while the picker was open: one upload at a time.
    if (_uploading)
        co_return;
    // Nothing was picked. The attempt still counts as ended, so uploadFinished() is emitted as on
    // the other exits where the page exists.
    if (!bytes) {
        showSnackBar(this, QStringLiteral("未选择图片"));
        Q_EMIT uploadFinished();
        co_return;
    }
    setUploading(true);
    // Checked after the pick, because the user may have been signed out while the dialog was open.
    // This exit shows no message.
    if (!auth.isSignedIn()) {
        setUploading(false);
        Q_EMIT uploadFinished();
        co_return;
    }

    // The outcome is kept in locals, so neither handler touches the page, which may have been
    // destroyed during the upload. The check below comes first, then the message is shown.
    std::optional<QString> path;
    QString failure;
    try {
        path = co_await auth.uploadAvatar(*bytes);
    } catch (const ApiFailure &e) {
        failure = e.message();
    } catch (const std::exception &e) {
        failure = QStringLiteral("上传失败：") + AppError::from(e);
    }
    if (!self)
        co_return;
    setUploading(false);
    if (!path) {
        showSnackBar(this, failure);
        Q_EMIT uploadFinished();
        co_return;
    }
    // Set directly, because rebuild() fills the URL only while it is unset and would keep the old
    // picture.
    _avatarUrl = _stores.avatars().urlFor(*path);
    _avatar->setImageUrl(_avatarUrl);
    showSnackBar(this, QStringLiteral("头像上传成功"));
    // Refreshes the signed-in user, so other views of the account see the new avatar. The success
    // message does not wait for this, but uploadFinished() does.
    auto reload = RequestScope::call(this, [&] { return auth.fetchUser(); });
    co_await std::move(reload);
    if (self)
        Q_EMIT uploadFinished();
}
