#pragma once

#include "models/user.h"
#include "platform/app_timer.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <optional>

class AppStores;
class AsyncSubmitButton;
class AvatarCircle;
class ProgressSpinner;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// "编辑资料": nickname, user name and signature, the way to the avatar page, and
// binding or changing the phone with an SMS code sent to the new number. Works
// on the copy of the user the Me page hands over; saves through the signed-in
// state and closes after a successful save.
class EditProfileScreen : public QWidget {
    Q_OBJECT
public:
    EditProfileScreen(AppStores &stores, User user, QWidget *parent = nullptr);
    ~EditProfileScreen() override;

    // Pushes the page over `context`'s page and completes when it closes (or is
    // destroyed); at once when `context` stands in no navigator.
    static QCoro::Task<void> open(QWidget *context, AppStores &stores, User user);

    // The handed-over copy: the baseline of the change test.
    const User &user() const { return _user; }
    std::optional<QString> boundPhone() const { return _boundPhone; }
    bool isEditingPhone() const { return _editingPhone; }
    bool hasPhoneChange() const;
    int countdown() const { return _countdown; }
    bool isSendingCode() const { return _sendingCode; }
    bool isSaving() const { return _saving; }

    // The countdown's tick (tests move a fake timer source on by it).
    static constexpr int countdownTickMs = 1000;

Q_SIGNALS:
    // Once, when the page closes for any reason (from the destructor at the latest).
    void closed();

private:
    QWidget *buildAvatarCard();
    QWidget *buildFieldCard();
    QWidget *buildPhoneCard();
    QHBoxLayout *_makePhoneRow();
    void _makePhoneEditor();
    QWidget *_makeCodeRow();
    void refreshAvatar();
    void refreshPhone();
    void openPhoneEditor();
    void cancelPhoneEditor();
    void stopCountdown();
    void tick();

    QCoro::Task<void> loadBoundPhone();
    QCoro::Task<void> sendPhoneCode();
    QCoro::Task<void> onChangeAvatar();
    QCoro::Task<void> save();
    void leave();

    AppStores &_stores;
    User _user;
    std::optional<QString> _boundPhone;
    bool _editingPhone = false;
    int _countdown = 0;
    bool _sendingCode = false;
    bool _saving = false;
    bool _closed = false;
    AppTimer _countdownTimer;

    AvatarCircle *_avatar = nullptr;
    QLineEdit *_nickname = nullptr;
    QLineEdit *_username = nullptr;
    QPlainTextEdit *_bio = nullptr;
    QLabel *_bioCounter = nullptr;
    QLabel *_phoneStatus = nullptr;
    QPushButton *_phoneAction = nullptr;
    QWidget *_phoneEditor = nullptr;
    QLineEdit *_phone = nullptr;
    QWidget *_codeRow = nullptr;
    QLineEdit *_code = nullptr;
    QPushButton *_codeButton = nullptr;
    ProgressSpinner *_codeSpinner = nullptr;
    AsyncSubmitButton *_saveButton = nullptr;
};
