#pragma once

#include "models/device.h"
#include "models/user.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class AppStores;
class AuthProvider;
class AvatarCircle;
class ProfileMenuRow;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

// The "我" tab: the signed-in user's card with the menu of the account's pages
// and actions, and signing out. The page keeps its own copy of the user (the
// stored one until the reload answers) and of the user's sign-in devices, both
// fetched anew each time the tab is built.
class ProfileScreen : public QWidget {
    Q_OBJECT
public:
    // Opens profile editing over `context` with a copy of the page's user and
    // completes when the editor has closed.
    using EditProfileOpener = std::function<QCoro::Task<void>(QWidget *context, User user)>;
    // Opens the password change over `context`.
    using ChangePasswordOpener = std::function<void(QWidget *context)>;

    explicit ProfileScreen(AppStores &stores, QWidget *parent = nullptr);

    // The pages behind "编辑资料" and "修改密码" (none: the rows do nothing).
    void setEditProfileOpener(EditProfileOpener opener) { _editProfileOpener = std::move(opener); }
    void setChangePasswordOpener(ChangePasswordOpener opener) { _changePasswordOpener = std::move(opener); }

    const std::optional<User> &user() const { return _user; }
    const QList<Device> &devices() const { return _devices; }

    // The menu rows by name: editProfile, changePassword, onboarding, feedback,
    // devices, privacy, version, deleteAccount.
    ProfileMenuRow *row(const QString &name) const { return _rows.value(name); }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QCoro::Task<void> _loadProfile();
    QCoro::Task<void> _loadDevices();
    QCoro::Task<void> _openEditProfile();
    QCoro::Task<void> _openChangePassword();
    QCoro::Task<void> _openOnboarding();
    QCoro::Task<void> _openFeedback();
    QCoro::Task<void> _openDevices();
    QCoro::Task<void> _openPrivacyPolicy();
    QCoro::Task<void> _checkForUpdate();
    QCoro::Task<void> _confirmLogout();
    QCoro::Task<void> _confirmDeleteAccount();
    QCoro::Task<void> _deleteAccount(AuthProvider &auth);
    QCoro::Task<void> _showDeleteVerifyDialog(AuthProvider &auth);
    static QCoro::Task<bool> deactivate(AuthProvider &auth, ProfileScreen *screen, QString id);

    using RowAction = QCoro::Task<void> (ProfileScreen::*)();
    ProfileMenuRow *addRow(const QString &name, ProfileMenuRow *row, RowAction action);
    static QCoro::Task<void> runRow(ProfileScreen *page, RowAction action);
    QHBoxLayout *_buildCard(int margin);
    QHBoxLayout *_buildUserHeader(QWidget *cardBody);
    void _addMenuRows(QVBoxLayout *cardColumn);
    QHBoxLayout *_buildSignOut(QWidget *column, const QPointer<ProfileScreen> &guard);
    void showUser();
    void showDeviceCount();
    void applyScale();
    void leaveForSignIn();

    EditProfileOpener _editProfileOpener;
    ChangePasswordOpener _changePasswordOpener;
    AppStores &_stores;
    std::optional<User> _user;
    QList<Device> _devices;
    // The last fetch failed: the number of devices is not known.
    bool _devicesUnloaded = false;
    AvatarCircle *_avatar;
    QLabel *_nickname;
    QLabel *_bio;
    QString _bioText;
    QPushButton *_signOut;
    QMap<QString, ProfileMenuRow *> _rows;
    QString _avatarShown;
};
