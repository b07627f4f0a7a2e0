/*
 * Moves the app between signed in and signed out: from the stored token at start-up, then through
 * password or SMS sign-in, account changes, deletion and sign-out. The token is kept in the secret
 * store, the user and the device id in the preferences. The provider may be destroyed while a
 * coroutine is suspended, so code that uses members after a co_await first checks a QPointer taken
 * before it. storeSignIn() and logout() raise _signInRun, by which reloadUser() and
 * registerDeviceAtRestore() recognise an answer that belongs to an earlier sign-in.
 */
#include "providers/auth_provider.h"

#include "platform/app_timer.h"
#include "platform/platform.h"
#include "services/api_client.h"
#include "services/auth_service.h"
#include "services/preferences.h"
#include "services/stable_device_id.h"
#include "utils/app_error.h"
#include "utils/detached_task.h"
#include "utils/device_identity.h"
#include "utils/json/exceptions.h"
#include "utils/json/json_value.h"
#include "utils/signal_or_destroyed.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>

namespace {

// Keys that are removed at each restore and sign-out and written nowhere here.
const QStringList kOfflineVerifierKeys = {QStringLiteral("offline_verifier_user"),
                                          QStringLiteral("offline_verifier_salt"),
                                          QStringLiteral("offline_verifier_hash")};

// Goes with the sign-in requests, which are sent before there is a token; stableDeviceId() takes
// the preferences for its id.
HttpHeaders deviceHeaders(Preferences &preferences)
{
    return {{"Content-Type", "application/json"},
            {"X-Device-Id", stableDeviceId(preferences).toUtf8()},
            {"X-Device-Type", "windows"},
            {"X-Device-Name", getDeviceNameHeader().toUtf8()}};
}

// A missing code and an empty one are the same: the header is left out rather than sent blank.
HttpHeaders verifiedHeaders(const QString &token, const std::optional<QString> &code)
{
    HttpHeaders headers = ApiClient::headersFor(token);
    if (code && !code->isEmpty())
        headers.append({"X-Verification-Code", code->toUtf8()});
    return headers;
}

// Throws on a body that is not a JSON object. Callers run it inside a try, where it becomes a
// failure text or a log line instead of a half-read reply.
QJsonObject replyObject(const HttpResponse &response)
{
    const QJsonValue value = ApiClient::parseJson(response.body);
    if (!value.isObject())
        throw FormatError(QStringLiteral("reply is not an object"));
    return value.toObject();
}

// The status text of a rejection, with the server's detail; a body that is not JSON throws.
QString rejectionText(const HttpResponse &response)
{
    return AppError::httpStatus(response.status, AppError::detail(ApiClient::parseJson(response.body)));
}

// Runs `fn` and logs what it throws, so a failing preference access does not stop the steps after
// it. Use it for plain calls only: a coroutine keeps its exception in its task, where this catch
// does not see it.
template <typename Fn>
void quietly(const char *what, Fn fn)
{
    try {
        fn();
    } catch (const std::exception &e) {
        qWarning().noquote() << QString::fromUtf8(what) + QStringLiteral(": ") + QString::fromUtf8(e.what());
    }
}

// The 401 hook as a provider installs it: the provider that goes takes back its own hook only.
struct UnauthorizedHook {
    // A plain pointer, which the provider's destructor takes out of the hook. The type has a name,
    // unlike a lambda, so that target<UnauthorizedHook>() can find it again there.
    AuthProvider *provider;
    void operator()() const { provider->handleAuthError(); }
};

}  // namespace

// There is one hook for the whole process, so the newest provider takes it over from an earlier
// one.
AuthProvider::AuthProvider(Preferences &preferences, QObject *parent) : QObject(parent), _preferences(preferences)
{
    ApiClient::onUnauthorized = UnauthorizedHook{this};
}

AuthProvider::~AuthProvider()
{
    const auto *hook = ApiClient::onUnauthorized.target<UnauthorizedHook>();
    // If provider B was made before A goes, the hook already names B, and A must leave it alone.
    // `hook` is null when the slot is empty or holds another kind of callable.
    if (hook && hook->provider == this)
        ApiClient::onUnauthorized = nullptr;
}

std::optional<QString> AuthProvider::userId() const
{
    if (!_user || !_user->contains(QLatin1String("id")))
        return std::nullopt;
    return jStrOrNull(_user->value(QLatin1String("id")));
}

// Replaces the user and signals only when the id differs: a refreshed profile of user 7 stays
// silent, while going from 7 to 8 or to none signals, which empties the shared stores. The session
// gets its id before the signal, so receivers find it up to date. Saving the user and calling
// notify() are left to the caller.
void AuthProvider::setUser(std::optional<User> user)
{
    const std::optional<QString> before = userId();
    _user = std::move(user);
    _session.setUserId(userId());
    if (userId() != before)
        Q_EMIT signedInUserChanged(QPrivateSignal());
}

// Clears the last failure and tells the listeners. A failure text is stored with setFailure(),
// which leaves notify() to its caller.
void AuthProvider::setError()
{
    _error.reset();
    notify();
}

void AuthProvider::setFailure(const QString &text)
{
    _error = text;
}

// Hooks run in the order they were added, each finished before the next starts. They cannot be
// taken back, so a hook must itself cope with its owner being gone.
void AuthProvider::addSignOutHook(std::function<QCoro::Task<void>()> hook)
{
    _signOutHooks.append(std::move(hook));
}

void AuthProvider::removeOfflineVerifier()
{
    for (const QString &key : kOfflineVerifierKeys)
        _preferences.remove(key);
}

// Saves the user as compact JSON, which restoreStoredSignIn() reads back at the next start.
// Without a user it does nothing; logout() removes the stored entry itself.
void AuthProvider::storeUser()
{
    if (_user)
        _preferences.setString(userKey,
                               QString::fromUtf8(QJsonDocument(_user->toJson()).toJson(QJsonDocument::Compact)));
}

// A failed write is logged and does not undo the sign-in, because the token in memory carries this
// run. The reference is read only before the first suspension, when write() takes the value as its
// own copy.
QCoro::Task<void> AuthProvider::storeToken(const QString &token)
{
    const bool kept = co_await Platform::secretStore().write(tokenKey, token);
    if (!kept)
        qWarning().noquote()
            << "AuthProvider: the secret store did not keep the sign-in; it lasts for this session only";
}

// Restores the stored sign-in, but waits for it only for a limited time. The restore runs detached
// while this coroutine waits for restoreWaitEnded, which comes from the restore or from the timer,
// whichever is first. Either way the provider then counts as initialized.
QCoro::Task<void> AuthProvider::loadToken()
{
    notify();
    initDeviceInfo();
    const QPointer<AuthProvider> self(this);
    // Each call gets its own number, so a timer left over from an earlier call cannot end the wait
    // of a later one.
    const quint64 run = ++_restoreRun;
    // Must be set before the restore starts, since the restore drops the stored token when nobody
    // is waiting for it.
    _restoreWaiting = true;
    // A stalled server holds the start this long at most; the stored sign-in then stands.
    AppTimer::singleShot(restoreTimeoutMs, this, [this, run] {
        if (!isRestoreWaiting(run))
            return;
        qWarning().noquote() << "loadToken: no answer within" << restoreTimeoutMs
                             << "ms; going on from the stored sign-in";
        endRestoreWait(run);
    });
    // Awaiting the restore directly would tie the start to the server's answer; detached, it can
    // go on after the timer has let the start continue.
    startDetached(
        [self, run]() -> QCoro::Task<void> {
            if (self)
                co_await self->restoreStoredSignIn(run);
        },
        QStringLiteral("loadToken"));
    // The restore may finish without suspending once. Its signal has then already been sent, and
    // waiting for it here would hang the start.
    if (isRestoreWaiting(run))
        co_await SignalOrDestroyed(this, &AuthProvider::restoreWaitEnded);
    if (!self)
        co_return;
    _isInitialized = true;
    notify();
}

// Both the timer and the restore call this. The second one finds the wait over and returns, so the
// signal is sent once for each run.
void AuthProvider::endRestoreWait(quint64 run)
{
    if (!isRestoreWaiting(run))
        return;
    _restoreWaiting = false;
    Q_EMIT restoreWaitEnded(QPrivateSignal());
}

// Works from the nearest source to the farthest: the stored token, the stored user, then the
// server's word through reloadUser(), and last any deletion left unfinished. Only the part up to
// endRestoreWait() can hold up the start.
QCoro::Task<void> AuthProvider::restoreStoredSignIn(quint64 run)
{
    const QPointer<AuthProvider> self(this);
    try {
        removeOfflineVerifier();
        const std::optional<QString> stored = co_await Platform::secretStore().read(tokenKey);
        if (!self)
            co_return;
        // The user may be signing in by now, and the stored token would overwrite that new
        // sign-in.
        if (!isRestoreWaiting(run)) {
            // The start went on without it (the sign-in page is up); the next start uses it.
            qWarning().noquote() << "loadToken: the stored sign-in came too late for this start";
            co_return;
        }
        // The token has to be in place before reloadUser(), which returns at once without one.
        setToken(stored);
        _deviceId = _preferences.getString(deviceIdKey);
        // Stays empty when there was no token to ask with or no usable answer;
        // settleMarkedDeletion() tells the two apart by hasToken().
        std::optional<int> meStatus;
        if (token() && !token()->isEmpty()) {
            if (const auto userText = _preferences.getString(userKey)) {
                QJsonParseError parseError{};
                const QJsonDocument doc = QJsonDocument::fromJson(userText->toUtf8(), &parseError);
                // The stored user stands until the server answers, so a start without a network
                // still knows who is signed in. Text that cannot be decoded is only logged, as
                // reloadUser() may still bring the user.
                if (doc.isObject())
                    setUser(User(doc.object()));
                else
                    qWarning().noquote() << "loadToken: failed to decode user JSON:"
                                         << (parseError.error ? parseError.errorString()
                                                              : QStringLiteral("not an object"));
            }
            meStatus = co_await reloadUser();
            if (!self)
                co_return;
        }
        // Runs without a token as well, because a deletion may have ended the sign-in before its
        // data were removed.
        co_await settleMarkedDeletion(meStatus);
        if (!self)
            co_return;
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        qWarning().noquote() << "loadToken error:" << e.what();
        // An error while the start still waits means signed out. Once the timer has let the start
        // go on from the stored sign-in, a late error must not pull that away from the user.
        if (isRestoreWaiting(run)) {
            setToken(std::nullopt);
            setUser(std::nullopt);
        }
    }
    // Does nothing when the timer has already ended the wait. The registration comes after it so
    // that one more request does not hold up the start.
    endRestoreWait(run);
    // A 401 from "/auth/me" cleared the token: nothing to register.
    if (token() && !token()->isEmpty())
        co_await registerDeviceAtRestore();
}

// Registers this device for the restored sign-in and keeps the id the server gives it. A failure
// is only logged, and the user stays signed in.
QCoro::Task<void> AuthProvider::registerDeviceAtRestore()
{
    const QPointer<AuthProvider> self(this);
    const quint64 signIn = _signInRun;
    try {
        const auto reply =
            co_await _service.registerDevice(stableDeviceId(_preferences), getDeviceDisplayName(), restoreTimeoutMs);
        // Signed out or in again meanwhile: the answer is about a sign-in that is over.
        if (!self || !reply || signIn != _signInRun)
            co_return;
        if (const auto id = jStrOrNull(reply->value(QLatin1String("id")))) {
            _deviceId = id;
            _preferences.setString(deviceIdKey, *id);
        }
        const QJsonValue active = reply->value(QLatin1String("is_active"));
        // Only an explicit false signs out. A missing or non-boolean "is_active" leaves the
        // sign-in as it is.
        if (active.isBool() && !active.toBool())
            co_await logout();
    } catch (const std::exception &e) {
        qWarning().noquote() << "Device registration failed:" << e.what();
    }
}

// Takes over a successful sign-in reply for both password and SMS. The token is checked before
// anything changes, so a bad reply throws with the earlier sign-in intact. Memory and preferences
// are then set without a suspension in between; only the write to the secret store is awaited, at
// the end.
QCoro::Task<void> AuthProvider::storeSignIn(const QJsonObject &reply, bool isNewUser)
{
    const QJsonValue tokenValue = reply.value(QLatin1String("token"));
    if (!tokenValue.isString())
        throw FormatError(QStringLiteral("token is not text"));
    const QJsonValue userValue = reply.value(QLatin1String("user"));
    const QJsonValue device = reply.value(QLatin1String("device"));
    const QString token = tokenValue.toString();

    // Raised before the new token is set, so that answers still under way for the previous sign-in
    // are dropped when they arrive.
    ++_signInRun;
    // Set before the user, so that receivers of signedInUserChanged already find the new token.
    setToken(token);
    // A reply without a "user" object is taken as the user itself: {"token": "t", "id": "7"} signs
    // in user 7.
    setUser(User(userValue.isObject() ? userValue.toObject() : reply));
    _deviceId = device.isObject() ? jStrOrNull(device.toObject().value(QLatin1String("id"))) : std::nullopt;
    _isNewUser = isNewUser;
    _error.reset();
    storeUser();
    if (_deviceId)
        _preferences.setString(deviceIdKey, *_deviceId);
    co_await storeToken(token);
}

// Allows one sign-in at a time. The flag is shared with loginByPhone(), and a second call returns
// without setting an error. passwordSignIn() turns exceptions into a failure text, so the flag is
// reset after a failure too.
QCoro::Task<void> AuthProvider::login(QString username, QString password)
{
    if (_signingIn)
        co_return;
    _signingIn = true;
    const QPointer<AuthProvider> self(this);
    co_await passwordSignIn(std::move(username), std::move(password));
    if (!self)
        co_return;
    _signingIn = false;
    notify();
}

// Tries to sign in and, on a 401, registers the same name and password, since a 401 alone does not
// tell an unknown name from a wrong password. The answer to the registration does: success means
// the name was new, and "already exists" means the password was wrong. The closing notify() is
// left to login().
QCoro::Task<void> AuthProvider::passwordSignIn(QString username, QString password)
{
    _error.reset();
    notify();
    const QPointer<AuthProvider> self(this);
    try {
        const QByteArray body = ApiClient::jsonBody(QJsonObject{{"username", username}, {"password", password}});
        const HttpHeaders headers = deviceHeaders(_preferences);
        const HttpResponse response =
            co_await HttpClient::send("POST", ApiClient::url("/auth/login"), headers, body, signInTimeoutMs);
        if (!self)
            co_return;
        if (ApiClient::isSuccess(response.status)) {
            const QJsonObject reply = replyObject(response);
            // A success status without a token is still a failed sign-in; its detail is shown, or
            // a general text when it has none.
            if (reply.contains(QLatin1String("token")))
                co_await storeSignIn(reply, false);
            else
                setFailure(AppError::detail(reply).value_or(QStringLiteral("登录失败")));
            co_return;
        }
        // Only a 401 may lead on to registering. After a 500, for example, the name may well
        // exist, and no account must be created for it.
        if (response.status != 401) {
            setFailure(rejectionText(response));
            co_return;
        }
        // Unknown user name: register it with the same credentials.
        const HttpResponse registered =
            co_await HttpClient::send("POST", ApiClient::url("/auth/register"), headers, body, signInTimeoutMs);
        if (!self)
            co_return;
        if (ApiClient::isSuccess(registered.status)) {
            const QJsonObject reply = replyObject(registered);
            if (reply.contains(QLatin1String("token")))
                co_await storeSignIn(reply, true);
            else
                setFailure(AppError::detail(reply).value_or(QStringLiteral("注册失败")));
            co_return;
        }
        const QString detail = AppError::detail(ApiClient::parseJson(registered.body)).value_or(QString());
        // The name is taken, so the password was wrong. The detail is matched in English and in
        // Chinese; any other refusal is shown with its own status and detail.
        if (detail.contains(QLatin1String("already exists")) || detail.contains(QStringLiteral("已存在")))
            setFailure(QStringLiteral("用户名或密码错误"));
        else
            setFailure(AppError::httpStatus(registered.status, detail));
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        setFailure(AppError::from(e));
    }
}

// Returns the code only when the reply carries it as text. None is therefore not always a failure:
// an accepted request without a "code" gives none and no error, while a refused one gives none
// with the error set.
QCoro::Task<std::optional<QString>> AuthProvider::sendSmsCode(QString phone, QString purpose)
{
    _error.reset();
    notify();
    const QPointer<AuthProvider> self(this);
    try {
        const QByteArray body = ApiClient::jsonBody(QJsonObject{{"phone", phone}, {"purpose", purpose}});
        const HttpResponse response = co_await HttpClient::send("POST", ApiClient::url("/auth/sms/send"),
                                                                ApiClient::headersFor(std::nullopt), body);
        if (!self)
            co_return std::nullopt;
        if (ApiClient::isSuccess(response.status)) {
            const QJsonValue code = replyObject(response).value(QLatin1String("code"));
            co_return code.isString() ? std::optional<QString>(code.toString()) : std::nullopt;
        }
        setFailure(rejectionText(response));
    } catch (const std::exception &e) {
        if (!self)
            co_return std::nullopt;
        setFailure(AppError::from(e));
    }
    notify();
    co_return std::nullopt;
}

// Signs in with a phone number and the code sent to it. It holds _signingIn itself, so each path
// on which the provider still exists must reach the reset at the end; the early returns are only
// for a provider that is gone.
QCoro::Task<void> AuthProvider::loginByPhone(QString phone, QString code)
{
    if (_signingIn)
        co_return;
    _signingIn = true;
    _error.reset();
    notify();
    const QPointer<AuthProvider> self(this);
    try {
        const QByteArray body = ApiClient::jsonBody(QJsonObject{{"phone", phone}, {"code", code}});
        const HttpResponse response =
            co_await HttpClient::send("POST", ApiClient::url("/auth/sms/login"), deviceHeaders(_preferences), body);
        if (!self)
            co_return;
        if (!ApiClient::isSuccess(response.status)) {
            setFailure(rejectionText(response));
        } else {
            const QJsonObject reply = replyObject(response);
            if (reply.contains(QLatin1String("token"))) {
                const QJsonValue isNew = reply.value(QLatin1String("is_new_user"));
                // Only a "is_new_user" of true marks a new account; a missing or non-boolean value
                // counts as an existing one.
                co_await storeSignIn(reply, isNew.isBool() && isNew.toBool());
                if (!self)
                    co_return;
            } else {
                setFailure(AppError::detail(reply).value_or(QStringLiteral("登录失败")));
            }
        }
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        setFailure(AppError::from(e));
    }
    _signingIn = false;
    notify();
}

// Exchanges the token for a fresh one. Only a 200 with a non-empty text token replaces it.
// _signInRun stays as it is, because this is still the same sign-in.
QCoro::Task<void> AuthProvider::refreshToken()
{
    if (!token())
        co_return;
    const QPointer<AuthProvider> self(this);
    try {
        const HttpResponse response =
            co_await HttpClient::send("POST", ApiClient::url("/auth/refresh"), ApiClient::headersFor(token()));
        if (!self || response.status != 200)
            co_return;
        const QJsonValue fresh = replyObject(response).value(QLatin1String("token"));
        if (!fresh.isString() || fresh.toString().isEmpty())
            co_return;
        setToken(fresh.toString());
        co_await storeToken(*token());
        if (!self)
            co_return;
        notify();
    } catch (const std::exception &) {
        // A failed refresh keeps the current token.
    }
}

QCoro::Task<void> AuthProvider::fetchUser()
{
    co_await reloadUser();
}

// Asks the server who the token belongs to and returns the status it answered with. None means
// that there was no token, that no answer came, or that the sign-in changed meanwhile. Network
// errors and unexpected statuses leave the known user in place; only a 401 signs out.
QCoro::Task<std::optional<int>> AuthProvider::reloadUser()
{
    if (!token())
        co_return std::nullopt;
    const QPointer<AuthProvider> self(this);
    const quint64 signIn = _signInRun;
    std::optional<int> status;
    try {
        const HttpResponse response = co_await HttpClient::send(
            "GET", ApiClient::url("/auth/me"), ApiClient::headersFor(token()), QByteArray(), restoreTimeoutMs);
        // Signed out or in again meanwhile: the answer is about a sign-in that is over.
        if (!self || signIn != _signInRun)
            co_return std::nullopt;
        // Kept before the body is read, so a 200 whose body cannot be parsed still returns 200,
        // with the user unchanged.
        status = response.status;
        if (response.status == 200) {
            const QJsonObject user = replyObject(response);
            // A 200 without a "username" is not taken as a user, so it cannot overwrite the stored
            // one.
            if (user.contains(QLatin1String("username"))) {
                setUser(User(user));
                storeUser();
                notify();
            }
        } else if (response.status == 401) {
            qWarning().noquote() << "fetchUser: token invalid (401), clearing";
            // The user's own sign-out, hooks included (it asks nothing of the server),
            // so nothing of this user stays scheduled.
            co_await logout();
        } else {
            qWarning().noquote() << "fetchUser: unexpected status" << response.status;
        }
    } catch (const std::exception &e) {
        qWarning().noquote() << "fetchUser error:" << e.what();
    }
    co_return status;
}

// Gives the user as it stands after the fetch: the one already known when the server cannot be
// reached, none after a 401.
QCoro::Task<std::optional<User>> AuthProvider::getCurrentUser()
{
    const QPointer<AuthProvider> self(this);
    co_await fetchUser();
    if (!self)
        co_return std::nullopt;
    // A copy: the task moves from what it is handed.
    co_return std::optional<User>(_user);
}

// The common path of profile, password and deletion requests. A success status hands the response
// to `accepted`, whose answer becomes `done`; any other status or an exception becomes the failure
// text. `status` stays empty when no answer came, which deleteAccount() needs to tell a refusal
// from an unknown outcome. The arguments are taken by value because the coroutine may outlive its
// caller's variables.
QCoro::Task<AuthProvider::AccountChange>
AuthProvider::sendAccountChange(QByteArray method, QString path, std::optional<QString> verificationCode,
                                QByteArray body, std::function<QCoro::Task<bool>(HttpResponse)> accepted)
{
    AccountChange change;
    // Without a token nothing is sent, and an earlier error stays untouched.
    if (!token())
        co_return change;
    _error.reset();
    notify();
    const QPointer<AuthProvider> self(this);
    try {
        const HttpResponse response =
            co_await HttpClient::send(method, ApiClient::url(path), verifiedHeaders(*token(), verificationCode), body);
        change.status = response.status;
        // `accepted` may work on the provider, so it is not run once that is gone; the caller
        // still learns what the server answered.
        if (!self) {
            change.done = ApiClient::isSuccess(response.status);
            co_return change;
        }
        if (ApiClient::isSuccess(response.status)) {
            // What `accepted` throws, for example on an unreadable reply, is caught below, so
            // `done` stays false and the text is shown.
            const bool done = co_await accepted(response);
            change.done = done;
        } else {
            setFailure(rejectionText(response));
        }
        if (!self)
            co_return change;
    } catch (const std::exception &e) {
        if (!self)
            co_return change;
        setFailure(AppError::from(e));
    }
    notify();
    co_return change;
}

// Sends only the fields that are set: a change of nickname alone gives a body with just
// "nickname". A field set to empty text is sent as such.
QCoro::Task<bool> AuthProvider::updateProfile(ProfileChanges changes)
{
    QJsonObject body;
    if (changes.nickname)
        body.insert(QLatin1String("nickname"), *changes.nickname);
    if (changes.username)
        body.insert(QLatin1String("username"), *changes.username);
    if (changes.phone)
        body.insert(QLatin1String("phone"), *changes.phone);
    if (changes.bio)
        body.insert(QLatin1String("bio"), *changes.bio);
    // Named locals: g++ 12 may destroy a temporary inside a co_await expression twice.
    std::function<QCoro::Task<bool>(HttpResponse)> accepted =
        [this, self = QPointer<AuthProvider>(this)](HttpResponse response) -> QCoro::Task<bool> {
        const QJsonObject reply = replyObject(response);
        const QJsonValue userValue = reply.value(QLatin1String("user"));
        // The user comes either under "user" or as the whole reply. A missing or null "user"
        // selects the whole reply, while any other non-object, such as a text, makes the change
        // count as not done.
        const QJsonValue user = (userValue.isUndefined() || userValue.isNull()) ? QJsonValue(reply) : userValue;
        if (!user.isObject())
            co_return false;
        setUser(User(user.toObject()));
        const QJsonValue fresh = reply.value(QLatin1String("token"));
        // The reply may bring a new token, which then replaces the old one in memory and in the
        // secret store. Without one the present token goes on.
        if (fresh.isString() && !fresh.toString().isEmpty()) {
            setToken(fresh.toString());
            co_await storeToken(*token());
            // The server has made the change, so the answer is true even though there is no
            // provider left to save the user.
            if (!self)
                co_return true;
        }
        storeUser();
        co_return true;
    };
    QByteArray sent = ApiClient::jsonBody(body);
    const AccountChange change = co_await sendAccountChange(
        "PATCH", QStringLiteral("/auth/me"), changes.verificationCode, std::move(sent), std::move(accepted));
    co_return change.done;
}

// The new password comes first and the old one second; both are strings, so swapped arguments
// would compile. Any success status counts, and the reply is not read.
QCoro::Task<bool> AuthProvider::changePassword(QString newPassword, QString oldPassword,
                                               std::optional<QString> verificationCode)
{
    const QByteArray body =
        ApiClient::jsonBody(QJsonObject{{"old_password", oldPassword}, {"new_password", newPassword}});
    // A named local: g++ 12 may destroy a temporary inside a co_await expression twice.
    std::function<QCoro::Task<bool>(HttpResponse)> accepted = [](HttpResponse) -> QCoro::Task<bool> { co_return true; };
    const AccountChange change = co_await sendAccountChange("PATCH", QStringLiteral("/auth/password"),
                                                            std::move(verificationCode), body, std::move(accepted));
    co_return change.done;
}

// Deletes the account on the server and then its data here, in an order that survives a stop at
// each point: note the remembered sign-in, mark the deletion, clear the remembered sign-in, send
// the request. Success removes the data and the mark, a clear refusal puts things back, and an
// unknown outcome leaves the mark to settleMarkedDeletion().
QCoro::Task<bool> AuthProvider::deleteAccount(std::optional<QString> verificationCode)
{
    if (!token())
        co_return false;
    const QPointer<AuthProvider> self(this);
    // Copied now, because `accepted` clears the user before the id is needed for the removal.
    const std::optional<QString> account = userId();
    // What must go leaves before the request, and the mark names whose data the
    // next start removes: a run killed once the server has deleted the account
    // leaves nothing of it offered on this machine.
    const std::optional<std::pair<QString, QString>> remembered = co_await getRememberedCredentials();
    if (!self)
        co_return false;
    // If the mark cannot be written the request is not sent, since a run that stopped halfway
    // could not be finished later. An account without a known id goes on unmarked.
    if (account) {
        try {
            _preferences.setString(deletionKey, *account);
        } catch (const std::exception &e) {
            qWarning().noquote() << "deleteAccount: the deletion cannot be marked:" << e.what();
            setFailure(QStringLiteral("注销失败"));
            notify();
            co_return false;
        }
    }
    co_await clearRememberedCredentials();
    if (!self)
        co_return false;

    // Named locals: g++ 12 may destroy a temporary inside a co_await expression twice.
    std::function<QCoro::Task<bool>(HttpResponse)> accepted = [this, self, account](HttpResponse) -> QCoro::Task<bool> {
        // Signing out in memory comes first: setUser() signals the change, which empties the
        // shared stores before the rows beneath them are removed.
        setToken(std::nullopt);
        setUser(std::nullopt);
        _isNewUser = false;
        _error.reset();
        // The account's data leave this machine as they left the server; the first
        // try runs before the caller hears of the deletion.
        if (account)
            startDetached(
                [self, id = *account]() -> QCoro::Task<void> {
                    if (self)
                        co_await self->removeDeletedAccount(id, true);
                },
                QStringLiteral("deleteAccount: removing the account's data"));
        // Signing out runs apart from the removal, so a removal that waits for a database lock
        // does not delay it. The check is repeated because code run in between may have destroyed
        // the provider.
        if (self)
            startDetached(
                [self]() -> QCoro::Task<void> {
                    if (self)
                        co_await self->logout();
                },
                QStringLiteral("deleteAccount: logout"));
        co_return true;
    };
    const AccountChange change = co_await sendAccountChange(
        "DELETE", QStringLiteral("/auth/me"), std::move(verificationCode), QByteArray(), std::move(accepted));
    if (!self || change.done)
        co_return change.done;
    // Refused: the account stays, and so does what the user had remembered. A
    // request without an answer, or a 401, may have deleted it: the next start
    // asks the server.
    if (change.status && *change.status != 401) {
        // A 403, for example, is a clear refusal, so the mark goes. A time-out leaves the status
        // empty and the mark in place.
        quietly("deleteAccount", [this] { _preferences.remove(deletionKey); });
        // The pair holds the password first and the name second, while the save takes the name
        // first; hence the crossed order.
        if (remembered)
            co_await saveRememberedCredentials(remembered->second, remembered->first);
    }
    co_return false;
}

// Runs the installed remover and takes the mark back only if it did not throw, so a failed removal
// is tried again at the next start. With no remover installed there is nothing to fail, and the
// mark goes. `forgetRemembered` is false when the remembered sign-in belongs to someone else.
QCoro::Task<void> AuthProvider::removeDeletedAccount(QString userId, bool forgetRemembered)
{
    const QPointer<AuthProvider> self(this);
    bool removed = true;
    // A copy: the frame keeps the remover while it runs.
    const AccountDataRemover remover = _accountDataRemover;
    if (remover) {
        try {
            QCoro::Task<void> removal = remover(userId);
            co_await std::move(removal);
        } catch (const std::exception &e) {
            removed = false;
            qWarning().noquote() << "deleteAccount: the account's data stay until the next start:" << e.what();
        }
        if (!self)
            co_return;
    }
    if (forgetRemembered) {
        co_await clearRememberedCredentials();
        if (!self)
            co_return;
    }
    if (!removed)
        co_return;
    quietly("deleteAccount", [this, &userId] {
        // By now the mark may name another account whose deletion is still open; only this
        // account's own mark may go.
        if (_preferences.getString(deletionKey) == userId)
            _preferences.remove(deletionKey);
    });
}

// Decides what became of a deletion an earlier run did not finish. With account 7 marked: a 200
// that names 7 means it still exists, and only the mark goes; a 200 that names 8 removes the data
// of 7 but keeps the remembered sign-in; a 401 or no token removes both; a time-out with a token
// changes nothing.
QCoro::Task<void> AuthProvider::settleMarkedDeletion(std::optional<int> meStatus)
{
    std::optional<QString> marked;
    // A mark that cannot be read counts as none for this start, so nothing is removed on a guess.
    quietly("loadToken", [this, &marked] { marked = _preferences.getString(deletionKey); });
    if (!marked)
        co_return;
    // The account lives when the server names it for its own sign-in.
    if (hasToken() && meStatus == 200 && userId() == marked) {
        quietly("loadToken", [this] { _preferences.remove(deletionKey); });
        co_return;
    }
    // The sign-in went with the deletion (or with a 401), or is someone else's
    // (whose remembered sign-in stays): the server no longer knows the account.
    // Without an answer the mark waits for the next start.
    if (!hasToken() || meStatus == 401 || meStatus == 200) {
        qWarning().noquote() << "loadToken: finishing an account deletion that a previous run left under way";
        co_await removeDeletedAccount(*marked, meStatus != 200);
    }
}

// Signs out without asking the server. Memory is cleared before the first suspension, so requests
// made meanwhile find no token. The hooks come next, then the stored user and token, and listeners
// are told at the end, when the stored data have been dealt with.
QCoro::Task<void> AuthProvider::logout()
{
    ++_signInRun;
    setToken(std::nullopt);
    setUser(std::nullopt);
    // A copy: the hooks may outlast this store.
    const QList<std::function<QCoro::Task<void>()>> hooks = _signOutHooks;
    const QPointer<AuthProvider> self(this);
    for (const auto &hook : hooks) {
        // Each hook has its own try, so one that fails does not keep the others from running.
        try {
            co_await hook();
        } catch (const std::exception &e) {
            qWarning().noquote() << "logout: sign-out step failed:" << e.what();
        }
        // Leaves the loop, not the method: the token in the secret store still has to be removed.
        if (!self)
            break;
    }
    if (self) {
        // Only inside the check, since the preferences are reached through the provider.
        try {
            _preferences.remove(userKey);
            removeOfflineVerifier();
        } catch (const std::exception &e) {
            qWarning().noquote() << "logout: failed to clear prefs:" << e.what();
        }
    }
    // The stored token goes even when the store is gone by now.
    const bool removed = co_await Platform::secretStore().remove(tokenKey);
    if (!removed)
        qWarning().noquote() << "logout: failed to clear prefs: the secret store kept the token";
    if (self)
        notify();
}

// Called by the 401 hook, which cannot wait: the preferences are cleared at once, and the token is
// removed from the secret store by a detached task. That task captures nothing of the provider, so
// it may finish after the provider is gone.
bool AuthProvider::handleAuthError()
{
    quietly("handleAuthError", [this] {
        _preferences.remove(userKey);
        _preferences.remove(deviceIdKey);
    });
    startDetached([]() -> QCoro::Task<void> { co_await Platform::secretStore().remove(tokenKey); },
                  QStringLiteral("handleAuthError"));
    return true;
}

// The password is written first and the name only once it is kept. getRememberedCredentials()
// looks for the name first, so a failed first save leaves nothing that looks remembered.
QCoro::Task<void> AuthProvider::saveRememberedCredentials(QString username, QString password)
{
    const QPointer<AuthProvider> self(this);
    try {
        const bool kept = co_await Platform::secretStore().write(rememberPasswordKey, password);
        // Thrown only to reach the catch below, which logs it; the caller is not told that the
        // save failed.
        if (!kept)
            throw QuillMossError("SecretStoreError", QStringLiteral("the secret store did not keep the password"));
        if (!self)
            co_return;
        _preferences.setString(rememberUsernameKey, username);
    } catch (const std::exception &e) {
        qWarning().noquote() << "saveRememberedCredentials error:" << e.what();
    }
}

// Returns the password first and the user name second. Both must be present; without a name the
// secret store is not asked at all. Errors are logged and read as nothing remembered.
QCoro::Task<std::optional<std::pair<QString, QString>>> AuthProvider::getRememberedCredentials()
{
    try {
        const auto username = _preferences.getString(rememberUsernameKey);
        if (!username)
            co_return std::nullopt;
        const auto password = co_await Platform::secretStore().read(rememberPasswordKey);
        if (!password)
            co_return std::nullopt;
        co_return std::make_pair(*password, *username);
    } catch (const std::exception &e) {
        qWarning().noquote() << "getRememberedCredentials error:" << e.what();
    }
    co_return std::nullopt;
}

QCoro::Task<void> AuthProvider::clearRememberedCredentials()
{
    try {
        // Removing the name is enough to make getRememberedCredentials() return none, even if the
        // secret store then fails to drop the password.
        _preferences.remove(rememberUsernameKey);
        // A password left by an older build under the preference key is dropped too.
        _preferences.remove(rememberPasswordKey);
        co_await Platform::secretStore().remove(rememberPasswordKey);
    } catch (const std::exception &e) {
        qWarning().noquote() << "clearRememberedCredentials error:" << e.what();
    }
}

// This call and the three after it catch nothing, so a failure of the service reaches the caller
// as an exception and does not set the provider's error.
QCoro::Task<QString> AuthProvider::uploadAvatar(QByteArray imageBytes)
{
    co_return co_await _service.uploadAvatar(std::move(imageBytes));
}

QCoro::Task<FeedbackReply> AuthProvider::submitFeedback(QString category, QString contact, QString content)
{
    QJsonObject reply = co_await _service.submitFeedback(std::move(category), std::move(contact), std::move(content));
    co_return FeedbackReply(std::move(reply));
}

// None means that the service had no list to give, which is not the same as an empty list of
// devices.
QCoro::Task<std::optional<QList<Device>>> AuthProvider::listDevices()
{
    const std::optional<QJsonArray> list = co_await _service.listDevices();
    if (!list)
        co_return std::nullopt;
    QList<Device> devices;
    devices.reserve(list->size());
    // toObject() gives an empty object for an entry of another kind, so the result has as many
    // devices as the reply has entries.
    for (const QJsonValue &entry : *list)
        devices.append(Device(entry.toObject()));
    co_return devices;
}

QCoro::Task<bool> AuthProvider::deactivateDevice(QString registrationId)
{
    co_return co_await _service.deactivateDevice(std::move(registrationId));
}
