#pragma once

#include "models/device.h"
#include "models/feedback_reply.h"
#include "models/user.h"
#include "services/auth_service.h"
#include "services/http_client.h"
#include "services/session.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

class Preferences;

// The signed-in state: token, user, this device's registration id and the last
// user-facing error. Operations never throw; outcomes are in the fields.
// The token and the remembered password live in the platform's secret store;
// the preference file holds no secret.
class AuthProvider : public QObject {
    Q_OBJECT
public:
    explicit AuthProvider(Preferences &preferences, QObject *parent = nullptr);
    ~AuthProvider() override;

    const std::optional<QString> &token() const { return _session.token(); }
    const std::optional<User> &user() const { return _user; }
    // The text of the user's "id"; none without a user or an id.
    std::optional<QString> userId() const;
    bool isInitialized() const { return _isInitialized; }
    const std::optional<QString> &error() const { return _error; }
    const std::optional<QString> &deviceId() const { return _deviceId; }
    bool isNewUser() const { return _isNewUser; }
    bool isSignedIn() const { return token().has_value() && _user.has_value(); }
    // A token that is present and not empty, which a request can carry.
    bool hasToken() const { return _session.hasToken(); }
    // A password or SMS sign-in is running; further presses are ignored.
    bool isSigningIn() const { return _signingIn; }
    // The preference store this state lives in (the sync reads the stable device id from it).
    Preferences &preferences() const { return _preferences; }

    QCoro::Task<void> loadToken();
    QCoro::Task<void> login(QString username, QString password);
    QCoro::Task<void> loginByPhone(QString phone, QString code);
    QCoro::Task<std::optional<QString>> sendSmsCode(QString phone, QString purpose = QStringLiteral("login"));
    void setError();
    QCoro::Task<void> refreshToken();
    QCoro::Task<void> fetchUser();
    QCoro::Task<std::optional<User>> getCurrentUser();

    struct ProfileChanges {
        std::optional<QString> bio;
        std::optional<QString> nickname;
        std::optional<QString> phone;
        std::optional<QString> username;
        std::optional<QString> verificationCode;
    };
    QCoro::Task<bool> updateProfile(ProfileChanges changes);
    QCoro::Task<bool> changePassword(QString newPassword, QString oldPassword,
                                     std::optional<QString> verificationCode = std::nullopt);
    QCoro::Task<bool> deleteAccount(std::optional<QString> verificationCode = std::nullopt);
    QCoro::Task<void> logout();

    // Account requests of the signed-in user, answered as AuthService answers them.
    // The server's path of the uploaded avatar; failures reach the caller.
    QCoro::Task<QString> uploadAvatar(QByteArray imageBytes);
    QCoro::Task<FeedbackReply> submitFeedback(QString category, QString contact, QString content);
    // The user's sign-in registrations (an entry that is no object reads as an
    // empty device); none when the server did not give them.
    QCoro::Task<std::optional<QList<Device>>> listDevices();
    QCoro::Task<bool> deactivateDevice(QString registrationId);

    // The reaction to status 401 anywhere (ApiClient::onUnauthorized, which the
    // newest provider sets): drops the stored sign-in (token, user, device id)
    // from this provider's preferences; the state in memory stays until the next start.
    bool handleAuthError();

    QCoro::Task<void> saveRememberedCredentials(QString username, QString password);
    // (password, username), or none.
    QCoro::Task<std::optional<std::pair<QString, QString>>> getRememberedCredentials();
    QCoro::Task<void> clearRememberedCredentials();

    // Work that sign-out awaits before it clears the stored keys (stopping reminders,
    // cancelling notifications). Failures are ignored.
    void addSignOutHook(std::function<QCoro::Task<void>()> hook);

    // Removes what a deleted account left on this machine besides the sign-in
    // (its cached rows, its guide progress); throws when that could not be done.
    using AccountDataRemover = std::function<QCoro::Task<void>(QString userId)>;
    void setAccountDataRemover(AccountDataRemover remover) { _accountDataRemover = std::move(remover); }

    // Each of the two password requests is abandoned after this long.
    static inline int signInTimeoutMs = 10000;
    // The start-up restore waits this long at most for the stored sign-in and the
    // user reload ("/auth/me"); the stored sign-in then stands. Its requests are
    // abandoned after this long too. The device registration that follows holds
    // nothing up: its answer applies when it comes.
    static inline int restoreTimeoutMs = 10000;

    static inline const QString tokenKey = QStringLiteral("auth_token");
    static inline const QString userKey = QStringLiteral("auth_user");
    static inline const QString deviceIdKey = QStringLiteral("current_device_id");
    static inline const QString rememberUsernameKey = QStringLiteral("remember_username");
    static inline const QString rememberPasswordKey = QStringLiteral("remember_password");
    // The id of the account whose deletion is under way: set before the request
    // that deletes, cleared once the account's data left the machine or the
    // server refused. A start that finds it finishes the deletion once the
    // server no longer knows the account.
    static inline const QString deletionKey = QStringLiteral("account_deletion_pending");

Q_SIGNALS:
    void changed();
    // The signed-in user is another one now, or no one: what was shown of the
    // user before belongs to them alone.
    void signedInUserChanged(QPrivateSignal);
    // The start-up restore stopped waiting (its steps ended or its time ran out).
    void restoreWaitEnded(QPrivateSignal);

private:
    QCoro::Task<void> passwordSignIn(QString username, QString password);
    QCoro::Task<void> restoreStoredSignIn(quint64 run);
    bool isRestoreWaiting(quint64 run) const { return _restoreWaiting && run == _restoreRun; }
    void endRestoreWait(quint64 run);
    QCoro::Task<void> registerDeviceAtRestore();
    QCoro::Task<void> storeSignIn(const QJsonObject &reply, bool isNewUser);
    // "/auth/me" of the signed-in user; the reply's status, none when none came.
    QCoro::Task<std::optional<int>> reloadUser();
    // A deletion a killed run left marked: finished when the server no longer
    // knows the account (`meStatus` 401, or the sign-in gone), forgotten when
    // it still does.
    QCoro::Task<void> settleMarkedDeletion(std::optional<int> meStatus);
    // The deleted account's data (and, when told, the remembered credentials)
    // leave; the mark goes once they have.
    QCoro::Task<void> removeDeletedAccount(QString userId, bool forgetRemembered);
    QCoro::Task<void> storeToken(const QString &token);
    void storeUser();
    void removeOfflineVerifier();
    void setFailure(const QString &text);
    // An account change of the signed-in user: clears the error, sends with the
    // verification headers, turns a rejection into the error text and notifies.
    // `accepted` reads a 2xx reply and says whether the change took.
    struct AccountChange {
        bool done = false;
        // The reply's status; none when no reply came.
        std::optional<int> status;
    };
    QCoro::Task<AccountChange> sendAccountChange(QByteArray method, QString path,
                                                 std::optional<QString> verificationCode, QByteArray body,
                                                 std::function<QCoro::Task<bool>(HttpResponse)> accepted);
    void setToken(std::optional<QString> token) { _session.setToken(std::move(token)); }
    // The user and the session's user id change together.
    void setUser(std::optional<User> user);
    void notify() { Q_EMIT changed(); }

    Preferences &_preferences;
    AuthService _service;
    // What the request code reads; the token lives only here.
    Session _session;
    std::optional<User> _user;
    bool _isInitialized = false;
    std::optional<QString> _error;
    std::optional<QString> _deviceId;
    bool _isNewUser = false;
    bool _signingIn = false;
    QList<std::function<QCoro::Task<void>()>> _signOutHooks;
    AccountDataRemover _accountDataRemover;
    // The start-up restore under way, and whether it still holds the start.
    quint64 _restoreRun = 0;
    bool _restoreWaiting = false;
    // Moves on with every sign-in and sign-out (not with a token refresh): a late
    // answer about an earlier sign-in is dropped.
    quint64 _signInRun = 0;
};
