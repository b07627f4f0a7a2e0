/*
 * Handles sign-in, account changes, devices, feedback and avatars on top of a DevStore that holds
 * all the lasting state. Password login, registration and SMS login end in signedIn, which
 * registers the device named in the headers, issues a token tied to it and builds the reply. A
 * code issued by sendSms is presented later to smsLogin, updateMe or verifiedByPhone, so phone and
 * purpose must agree between the two requests. Handlers check the request before they change the
 * account, so a refused request leaves it as it was.
 */
#include "auth_api.h"

#include "dev_store.h"
#include "multipart_form.h"

#include <QJsonArray>
#include <QRegularExpression>

using devapi::error;
using devapi::json;
using devapi::readObject;
using devapi::text;

namespace {

const QString kBadBody = QStringLiteral("请求内容格式错误");
const QString kBadCode = QStringLiteral("验证码错误或已过期");
const QString kUserExists = QStringLiteral("用户名已存在");
const QString kPhoneTaken = QStringLiteral("该手机号已被其他账户绑定");

bool validPhone(const QString &phone)
{
    // Eleven digits starting with 1: 10000000000 passes, the same number one digit shorter or with
    // a "+" in front does not. The pattern is static, so it is compiled once.
    static const QRegularExpression re(QStringLiteral("^1\\d{10}$"));
    return re.match(phone).hasMatch();
}

QString usernameProblem(const QString &username)
{
    // An empty result means the name is fine. Outer spaces don't count, so " ab " has length 2 and
    // is refused; callers store the trimmed name as well.
    return username.trimmed().size() < 3 ? QStringLiteral("用户名至少 3 位") : QString();
}

QString passwordProblem(const QString &password)
{
    // Unlike the username, the password is not trimmed: spaces count towards the 6 characters and
    // are part of it.
    return password.size() < 6 ? QStringLiteral("密码至少 6 位") : QString();
}

// 5242880 bytes. The check in uploadAvatar uses ">", so a file of exactly this size is accepted.
constexpr qsizetype kMaxAvatarBytes = 5 * 1024 * 1024;

// The image type by its leading bytes (the client sends every file as
// application/octet-stream); empty for anything but JPEG, PNG and WebP.
QByteArray imageTypeOf(const QByteArray &bytes)
{
    if (bytes.startsWith("\xFF\xD8\xFF"))
        return "image/jpeg";
    if (bytes.startsWith("\x89PNG\r\n\x1A\n"))
        return "image/png";
    // RIFF is a container shared with other formats such as WAV, so the form type at bytes 8 to 11
    // must say WEBP. Bytes 4 to 7 hold the length and are not compared.
    if (bytes.size() >= 12 && bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP")
        return "image/webp";
    return {};
}

}  // namespace

void AuthApi::addRoutes(DevRouter &router)
{
    using A = DevRouter::Access;
    // Turns a member function into a handler that calls it on this object. The handlers keep the
    // pointer, so the AuthApi must outlive the router.
    auto bind = [this](RestReply (AuthApi::*fn)(const DevContext &)) {
        return [this, fn](const DevContext &c) { return (this->*fn)(c); };
    };
    router.add("POST", "/auth/login", bind(&AuthApi::login), A::Public);
    router.add("POST", "/auth/register", bind(&AuthApi::registerUser), A::Public);
    router.add("POST", "/auth/sms/send", bind(&AuthApi::sendSms), A::Public);
    router.add("POST", "/auth/sms/login", bind(&AuthApi::smsLogin), A::Public);
    // Routes without A::Public use c.userId, and several of their handlers dereference
    // _store.user(c.userId) with no null check. They depend on the router having settled the user
    // first, so they can't simply be made public.
    router.add("POST", "/auth/refresh", bind(&AuthApi::refresh));
    router.add("GET", "/auth/me", bind(&AuthApi::me));
    router.add("PATCH", "/auth/me", bind(&AuthApi::updateMe));
    router.add("DELETE", "/auth/me", bind(&AuthApi::deleteMe));
    router.add("PATCH", "/auth/password", bind(&AuthApi::changePassword));
    router.add("POST", "/auth/devices/register", bind(&AuthApi::registerDevice));
    router.add("GET", "/auth/devices", bind(&AuthApi::listDevices));
    router.add("POST", "/auth/devices/{id}/deactivate", bind(&AuthApi::deactivateDevice));
    router.add("POST", "/feedback", bind(&AuthApi::feedback));
    router.add("POST", "/auth/avatar", bind(&AuthApi::uploadAvatar));
    // The prefix comes from DevStore, whose setAvatar also supplies the path that uploadAvatar
    // returns; the two must agree for the returned address to reach this route.
    router.add("GET", DevStore::avatarPathPrefix + QStringLiteral("{file}"), bind(&AuthApi::avatarFile), A::Public);
}

RestReply AuthApi::signedIn(const QString &userId, const RestRequest &request, bool newUser)
{
    QJsonObject reply;
    QString registration;
    // Without an X-Device-Id header no device is registered: the token is issued with an empty
    // registration and the reply has no "device".
    const QString deviceId = QString::fromUtf8(request.header("X-Device-Id")).trimmed();
    if (!deviceId.isEmpty()) {
        const DevDevice &d = _store.registerDevice(userId, deviceId, QString::fromUtf8(request.header("X-Device-Type")),
                                                   QString::fromUtf8(request.header("X-Device-Name")), true);
        // The token is tied to the registration's own id, not to the id the client sent.
        // deactivateDevice revokes by this same id.
        registration = d.id;
        reply.insert(QStringLiteral("device"), d.toJson());
    }
    reply.insert(QStringLiteral("token"), _store.issueToken(userId, registration));
    reply.insert(QStringLiteral("token_type"), QStringLiteral("bearer"));
    reply.insert(QStringLiteral("user"), _store.user(userId)->toJson());
    reply.insert(QStringLiteral("is_new_user"), newUser);
    return json(200, reply);
}

RestReply AuthApi::login(const DevContext &c)
{
    QJsonObject body;
    if (!readObject(c.request, body))
        return error(400, kBadBody);
    // The name is trimmed here as it is in registerUser, so a name typed with outer spaces still
    // finds its account. The password is compared exactly as sent.
    const QString username = text(body, QStringLiteral("username")).trimmed();
    const QString password = text(body, QStringLiteral("password"));
    // An empty password stops here, before any lookup. Accounts created by smsLogin are given an
    // empty one, so they can't sign in this way until changePassword has set another.
    if (username.isEmpty() || password.isEmpty())
        return error(422, QStringLiteral("请输入用户名和密码"));
    const DevUser *u = _store.userByUsername(username);
    // 401 for an unknown name too: the client then offers to register it.
    if (!u || !DevStore::checkPassword(*u, password))
        return error(401, QStringLiteral("用户名或密码错误"));
    return signedIn(u->id, c.request, false);
}

RestReply AuthApi::registerUser(const DevContext &c)
{
    QJsonObject body;
    if (!readObject(c.request, body))
        return error(400, kBadBody);
    const QString username = text(body, QStringLiteral("username")).trimmed();
    const QString password = text(body, QStringLiteral("password"));
    if (const QString p = usernameProblem(username); !p.isEmpty())
        return error(422, p);
    if (const QString p = passwordProblem(password); !p.isEmpty())
        return error(422, p);
    // The name must be free before addUser runs; the format checks above come first, so a short
    // name gets 422 even if it is taken.
    if (_store.userByUsername(username))
        return error(400, kUserExists);
    const QString id = _store.addUser(username, password).id;
    return signedIn(id, c.request, true);
}

RestReply AuthApi::sendSms(const DevContext &c)
{
    QJsonObject body;
    if (!readObject(c.request, body))
        return error(400, kBadBody);
    const QString phone = text(body, QStringLiteral("phone")).trimmed();
    QString purpose = text(body, QStringLiteral("purpose"));
    // A request without a purpose asks for a "login" code. That one serves smsLogin and
    // verifiedByPhone, while "bind" is for a new number in updateMe.
    if (purpose.isEmpty())
        purpose = QStringLiteral("login");
    if (!validPhone(phone))
        return error(422, QStringLiteral("请输入正确的手机号"));
    if (purpose != QLatin1String("login") && purpose != QLatin1String("bind"))
        return error(422, QStringLiteral("不支持的验证码用途"));
    const QString code = _store.issueCode(phone, purpose);
    QJsonObject reply{{QStringLiteral("sent"), true}, {QStringLiteral("expires_in"), 300}};
    // There is no SMS gateway: only a test run gets the code back.
    if (_testMode)
        reply.insert(QStringLiteral("code"), code);
    return json(200, reply);
}

RestReply AuthApi::smsLogin(const DevContext &c)
{
    QJsonObject body;
    if (!readObject(c.request, body))
        return error(400, kBadBody);
    const QString phone = text(body, QStringLiteral("phone")).trimmed();
    const QString code = text(body, QStringLiteral("code")).trimmed();
    // The number's format is tested first, so a malformed one never reaches the code lookup. Both
    // failures give the same reply.
    if (!validPhone(phone) || !_store.consumeCode(phone, QStringLiteral("login"), code))
        return error(400, kBadCode);
    if (const DevUser *u = _store.userByPhone(phone))
        return signedIn(u->id, c.request, false);
    // A first SMS login creates the account, named after the phone. If that name is taken a number
    // is added, starting at 2: the phone itself, then phone_2, then phone_3, until one is free.
    QString username = phone;
    for (int n = 2; _store.userByUsername(username); ++n)
        username = phone + QLatin1Char('_') + QString::number(n);
    DevUser &u = _store.addUser(username, QString());
    // The number is set through the reference that addUser returned. It must be in place before
    // signedIn builds the reply, and it is what lets userByPhone find this account next time.
    u.phone = phone;
    return signedIn(u.id, c.request, true);
}

RestReply AuthApi::refresh(const DevContext &c)
{
    // The old token stays valid: requests already under way still carry it.
    const auto session = _store.session(c.token);
    // The new token carries over the old session's device registration, so deactivating that
    // device ends the refreshed session too.
    return json(200,
                QJsonObject{{QStringLiteral("token"), _store.issueToken(c.userId, session->deviceRegistrationId)},
                            {QStringLiteral("token_type"), QStringLiteral("bearer")}});
}

RestReply AuthApi::me(const DevContext &c)
{
    return json(200, _store.user(c.userId)->toJson());
}

RestReply AuthApi::updateMe(const DevContext &c)
{
    QJsonObject body;
    if (!readObject(c.request, body))
        return error(400, kBadBody);
    static const QStringList editable{QStringLiteral("nickname"), QStringLiteral("username"), QStringLiteral("phone"),
                                      QStringLiteral("bio")};
    // Checks the type of every editable field before anything is written. Null is let through, and
    // keys outside the list are ignored rather than refused.
    for (auto it = body.begin(); it != body.end(); ++it) {
        if (editable.contains(it.key()) && !it.value().isString() && !it.value().isNull())
            return error(422, QStringLiteral("%1 必须是文本").arg(it.key()));
    }
    DevUser &u = *_store.user(c.userId);
    if (body.contains(QStringLiteral("username"))) {
        const QString username = text(body, QStringLiteral("username")).trimmed();
        if (const QString p = usernameProblem(username); !p.isEmpty())
            return error(422, p);
        // Finding the user's own record is no conflict, so a client may send the unchanged name
        // back along with other fields.
        const DevUser *other = _store.userByUsername(username);
        if (other && other->id != u.id)
            return error(400, kUserExists);
    }
    // Starts as the current number, so the assignment further down changes nothing when the body
    // has no "phone".
    QString phone = u.phone;
    if (body.contains(QStringLiteral("phone"))) {
        phone = text(body, QStringLiteral("phone")).trimmed();
        // Only a new number needs a code. An empty one clears the binding, and the number already
        // bound is accepted as it is.
        if (!phone.isEmpty() && phone != u.phone) {
            if (!validPhone(phone))
                return error(422, QStringLiteral("请输入正确的手机号"));
            const DevUser *other = _store.userByPhone(phone);
            if (other && other->id != u.id)
                return error(400, kPhoneTaken);
            const QString code = QString::fromUtf8(c.request.header("X-Verification-Code")).trimmed();
            // The code must have been issued for the new number with the purpose "bind". It is
            // consumed last, once the name, the format and the number's availability have passed,
            // so those refusals don't touch it.
            if (!_store.consumeCode(phone, QStringLiteral("bind"), code))
                return error(400, kBadCode);
        }
    }
    // Writing starts here, after the last possible refusal. An early return added below this point
    // could leave the account half updated.
    if (body.contains(QStringLiteral("username")))
        u.username = text(body, QStringLiteral("username")).trimmed();
    if (body.contains(QStringLiteral("nickname")))
        u.nickname = text(body, QStringLiteral("nickname"));
    if (body.contains(QStringLiteral("bio")))
        u.bio = text(body, QStringLiteral("bio"));
    u.phone = phone;
    u.updatedAt = _store.now();
    return json(200, QJsonObject{{QStringLiteral("user"), u.toJson()}});
}

bool AuthApi::verifiedByPhone(const DevContext &c)
{
    const DevUser &u = *_store.user(c.userId);
    const QString code = QString::fromUtf8(c.request.header("X-Verification-Code")).trimmed();
    // False when no phone is bound, without looking at the code. The code is consumed under the
    // purpose "login", so the client must request it from sendSms with that purpose or none.
    return !u.phone.isEmpty() && _store.consumeCode(u.phone, QStringLiteral("login"), code);
}

// The test for a bound phone has to stay in front of verifiedByPhone: that call returns false for
// an account without a phone, which could then never be deleted.
RestReply AuthApi::deleteMe(const DevContext &c)
{
    // A bound phone must confirm the deletion with a code.
    if (!_store.user(c.userId)->phone.isEmpty() && !verifiedByPhone(c))
        return error(400, kBadCode);
    _store.removeUser(c.userId);
    return json(200, QJsonObject{{QStringLiteral("detail"), QStringLiteral("账户已注销")}});
}

RestReply AuthApi::changePassword(const DevContext &c)
{
    QJsonObject body;
    if (!readObject(c.request, body))
        return error(400, kBadBody);
    const QString newPassword = text(body, QStringLiteral("new_password"));
    // Checked before the code is consumed, so a new password that is too short doesn't cost the
    // user the code.
    if (const QString p = passwordProblem(newPassword); !p.isEmpty())
        return error(422, p);
    DevUser &u = *_store.user(c.userId);
    // Either a code sent to the bound phone or the current password.
    if (!c.request.header("X-Verification-Code").isEmpty()) {
        // The presence of the header alone picks the method: a wrong code is refused at once, even
        // if the body also holds the right old password.
        if (!verifiedByPhone(c))
            return error(400, kBadCode);
    } else if (!DevStore::checkPassword(u, text(body, QStringLiteral("old_password")))) {
        return error(400, QStringLiteral("原密码错误"));
    }
    _store.setPassword(u, newPassword);
    u.updatedAt = _store.now();
    return json(200, QJsonObject{{QStringLiteral("detail"), QStringLiteral("密码已修改")}});
}

RestReply AuthApi::registerDevice(const DevContext &c)
{
    QJsonObject body;
    if (!readObject(c.request, body))
        return error(400, kBadBody);
    const QString deviceId = text(body, QStringLiteral("device_id")).trimmed();
    if (deviceId.isEmpty())
        return error(422, QStringLiteral("缺少 device_id"));
    const DevDevice &d = _store.registerDevice(c.userId, deviceId, text(body, QStringLiteral("device_type")),
                                               text(body, QStringLiteral("device_name")), false);
    return json(200, d.toJson());
}

RestReply AuthApi::listDevices(const DevContext &c)
{
    QJsonArray list;
    for (const DevDevice &d : _store.devices(c.userId)) {
        // Deactivated devices stay in the store and are merely left out of the list.
        if (d.active)
            list.append(d.toJson());
    }
    return json(200, list);
}

RestReply AuthApi::deactivateDevice(const DevContext &c)
{
    DevDevice *d = _store.device(c.param(QStringLiteral("id")));
    // Another user's device gets the same 404 as an unknown id, so the reply doesn't reveal that
    // it exists.
    if (!d || d->userId != c.userId)
        return error(404, QStringLiteral("设备不存在"));
    d->active = false;
    const QJsonObject reply = d->toJson();
    // A deactivated device is signed out: its sessions end.
    _store.revokeDeviceTokens(d->id);
    return json(200, reply);
}

RestReply AuthApi::feedback(const DevContext &c)
{
    QJsonObject body;
    if (!readObject(c.request, body))
        return error(400, kBadBody);
    const QString content = text(body, QStringLiteral("content")).trimmed();
    // The content was trimmed, so text made of spaces alone is refused as well.
    if (content.isEmpty()) {
        const QString detail = QStringLiteral("请填写反馈内容");
        // The client reads a failure from "error".
        return json(422, QJsonObject{{QStringLiteral("detail"), detail}, {QStringLiteral("error"), detail}});
    }
    // Only the content is required; category, subject and contact are stored without a check.
    QJsonObject entry{{QStringLiteral("id"), DevStore::newId()},
                      {QStringLiteral("content"), content},
                      {QStringLiteral("category"), text(body, QStringLiteral("category"))},
                      {QStringLiteral("subject"), text(body, QStringLiteral("subject"))},
                      {QStringLiteral("contact"), text(body, QStringLiteral("contact"))},
                      {QStringLiteral("created_at"), _store.now()}};
    _store.addFeedback(c.userId, entry);
    return json(200,
                QJsonObject{{QStringLiteral("id"), entry.value(QStringLiteral("id"))},
                            {QStringLiteral("status"), QStringLiteral("received")}});
}

RestReply AuthApi::uploadAvatar(const DevContext &c)
{
    // Empty when the body has no form field named "file", which is reported as 422.
    const auto file = multipartField(c.request.header("Content-Type"), c.request.body, QStringLiteral("file"));
    if (!file)
        return error(422, QStringLiteral("请选择图片文件"));
    if (file->content.size() > kMaxAvatarBytes)
        return error(413, QStringLiteral("图片不能超过 5MB"));
    const QByteArray type = imageTypeOf(file->content);
    // The type is judged by the content alone, whatever type or file name the upload claims. The
    // detected type is stored and later sent by avatarFile as the Content-Type.
    if (type.isEmpty())
        return error(415, QStringLiteral("仅支持 JPG / PNG / WebP 图片"));
    const QString path = _store.setAvatar(*_store.user(c.userId), type, file->content);
    return json(200, QJsonObject{{QStringLiteral("avatar_url"), path}});
}

RestReply AuthApi::avatarFile(const DevContext &c)
{
    const DevAvatar *avatar = _store.avatar(c.param(QStringLiteral("file")));
    if (!avatar)
        return error(404, QStringLiteral("头像不存在"));
    // The reply is filled in by hand because the body is raw image bytes rather than JSON.
    RestReply reply;
    reply.status = 200;
    reply.body = avatar->bytes;
    reply.contentType = avatar->contentType;
    return reply;
}
