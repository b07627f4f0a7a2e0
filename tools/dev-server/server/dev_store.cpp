/*
 * Holds the server's whole state in memory: users, sessions, devices, codes, records, feedback and
 * avatars. Records are kept by table and id, with a second index by user and update time that
 * serves pages in time order; each change to a record takes its old index entry out and puts a new
 * one in. Timestamps come from one strictly rising clock, which that order rests on. snapshot()
 * and restore() turn the state into JSON and back, and must agree on the key names.
 */
#include "dev_store.h"

#include "utils/json/json_text.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QUuid>

#include <algorithm>
#include <chrono>

namespace {

constexpr int kCodeLifetimeSecs = 5 * 60;

// The buffer may start uninitialized because generate() overwrites every byte of it. The system
// generator is used as salts and tokens come from here.
QByteArray randomBytes(int count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
    return bytes;
}

// Stored hashes are compared with this result, also after a restart, so a change to the algorithm
// or to the order of salt and password makes the saved passwords fail.
QByteArray hashPassword(const QByteArray &salt, const QString &password)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(salt);
    hash.addData(password.toUtf8());
    return hash.result();
}

// Equal-time comparison, so a wrong guess does not tell how much of it matched.
bool sameBytes(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    // Gathers the differing bits of all the bytes without stopping early. '1' against '3' is 0x31
    // ^ 0x33 = 2, and once a bit is set no later equal byte clears it.
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

// Tests the values, not the keys. The iterator must be taken from erase(), as the erased one can
// no longer be advanced.
template <typename Hash, typename Pred>
void eraseIf(Hash &hash, Pred pred)
{
    for (auto it = hash.begin(); it != hash.end();) {
        if (pred(it.value()))
            it = hash.erase(it);
        else
            ++it;
    }
}

// The line break keeps the two parts apart; without it purpose "a" with phone "b1" and purpose
// "ab" with phone "1" would share a key.
QString codeKey(const QString &phone, const QString &purpose)
{
    return purpose + QLatin1Char('\n') + phone;
}

// Sync pushes carry list and map fields as the JSON text the client cache
// holds; keep them as JSON values so every reader sees one shape.
const QStringList &structuredKeys()
{
    static const QStringList keys{QStringLiteral("contacts"), QStringLiteral("tags"), QStringLiteral("person_ids"),
                                  QStringLiteral("reminder")};
    return keys;
}

// Prepares fields sent by a client for storing. Server-owned keys are dropped, so a write cannot
// change a record's id, owner, stamps or active flag. For the structured keys, text such as
// "[1,2]" becomes a real array, while text that does not parse to an array or object stays as it
// was.
QJsonObject clientFields(const QJsonObject &fields)
{
    QJsonObject out;
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        if (DevStore::isServerOwnedKey(it.key()))
            continue;
        QJsonValue value = it.value();
        if (value.isString() && structuredKeys().contains(it.key())) {
            const QJsonDocument doc = QJsonDocument::fromJson(value.toString().toUtf8());
            if (doc.isArray())
                value = doc.array();
            else if (doc.isObject())
                value = doc.object();
        }
        out.insert(it.key(), value);
    }
    return out;
}

}  // namespace

// What clients may see of a user: the salt and the password hash are left out, and unset optional
// fields go out as null.
QJsonObject DevUser::toJson() const
{
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("username"), username},
        {QStringLiteral("phone"), phone.isEmpty() ? QJsonValue() : QJsonValue(phone)},
        {QStringLiteral("nickname"), nickname.isEmpty() ? QJsonValue() : QJsonValue(nickname)},
        {QStringLiteral("bio"), bio.isEmpty() ? QJsonValue() : QJsonValue(bio)},
        {QStringLiteral("avatar"), avatar.isEmpty() ? QJsonValue() : QJsonValue(avatar)},
        {QStringLiteral("created_at"), createdAt},
        {QStringLiteral("updated_at"), updatedAt},
    };
}

// snapshot() builds on this object too, so restore() reads these key names back from the data
// file.
QJsonObject DevDevice::toJson() const
{
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("user_id"), userId},
        {QStringLiteral("device_id"), deviceId},
        {QStringLiteral("device_type"), deviceType},
        {QStringLiteral("device_name"), deviceName},
        {QStringLiteral("is_active"), active},
        {QStringLiteral("created_at"), createdAt},
        {QStringLiteral("last_login_at"), lastLoginAt.isEmpty() ? QJsonValue() : QJsonValue(lastLoginAt)},
    };
}

// Also decides what restore() takes over: tables that are not listed here are skipped.
const QStringList &DevStore::recordTables()
{
    static const QStringList tables{QStringLiteral("persons"),      QStringLiteral("person_relation"),
                                    QStringLiteral("accounts"),     QStringLiteral("transaction_categories"),
                                    QStringLiteral("transactions"), QStringLiteral("tasks"),
                                    QStringLiteral("budgets")};
    return tables;
}

bool DevStore::isRecordTable(const QString &table)
{
    return recordTables().contains(table);
}

bool DevStore::isServerOwnedKey(const QString &key)
{
    static const QStringList owned{QStringLiteral("id"),         QStringLiteral("user_id"),
                                   QStringLiteral("created_at"), QStringLiteral("updated_at"),
                                   QStringLiteral("is_active"),  QStringLiteral("locally_updated")};
    return owned.contains(key);
}

QString DevStore::newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// 32 random bytes make 43 characters: 256 bits at 6 per character, rounded up, without padding.
// The URL alphabet avoids "+" and "/".
QString DevStore::randomToken()
{
    return QString::fromLatin1(
        randomBytes(32).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// Gives a UTC stamp later than all earlier ones, even when two calls fall in the same microsecond
// or the system clock steps back. The fixed width makes text order equal time order, which the
// sorting and paging by stamp rely on.
QString DevStore::now()
{
    using namespace std::chrono;
    qint64 us = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    // With a last stamp of 5000042 and a clock at 5000042 or less, this call takes 5000043.
    if (us <= _lastStampUs)
        us = _lastStampUs + 1;
    _lastStampUs = us;
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(us / 1000, Qt::UTC);
    // The seconds come from the milliseconds and all six decimals from the remainder: 5000042 ends
    // in "05.000042Z". The zero padding is needed for the text order.
    return t.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss."))
        + QStringLiteral("%1Z").arg(us % 1000000, 6, 10, QLatin1Char('0'));
}

DevUser &DevStore::addUser(const QString &username, const QString &password)
{
    DevUser u;
    u.id = newId();
    u.username = username;
    u.createdAt = now();
    u.updatedAt = u.createdAt;
    setPassword(u, password);
    // The reference points into the hash, so it holds only until users are next added or removed.
    return *_users.insert(u.id, u);
}

DevUser *DevStore::user(const QString &id)
{
    auto it = _users.find(id);
    return it == _users.end() ? nullptr : &it.value();
}

const DevUser *DevStore::user(const QString &id) const
{
    auto it = _users.constFind(id);
    return it == _users.constEnd() ? nullptr : &it.value();
}

DevUser *DevStore::userByUsername(const QString &username)
{
    for (auto &u : _users) {
        if (u.username == username)
            return &u;
    }
    return nullptr;
}

DevUser *DevStore::userByPhone(const QString &phone)
{
    // An empty phone means that none is set; without this test it would match the first user who
    // has none.
    if (phone.isEmpty())
        return nullptr;
    for (auto &u : _users) {
        if (u.phone == phone)
            return &u;
    }
    return nullptr;
}

void DevStore::setPassword(DevUser &user, const QString &password)
{
    // An empty password leaves the account without one, and checkPassword() then refuses every
    // attempt.
    if (password.isEmpty()) {
        user.salt.clear();
        user.passwordHash.clear();
        return;
    }
    // A new salt each time, so setting the same password again gives a different hash.
    user.salt = randomBytes(16);
    user.passwordHash = hashPassword(user.salt, password);
}

bool DevStore::checkPassword(const DevUser &user, const QString &password)
{
    if (user.passwordHash.isEmpty() || password.isEmpty())
        return false;
    return sameBytes(hashPassword(user.salt, password), user.passwordHash);
}

// Clears everything that is filed under the user. Records sit in both the tables and the stamp
// index, so both must be emptied, or pages would still serve the deleted rows.
void DevStore::removeUser(const QString &id)
{
    _users.remove(id);
    eraseIf(_sessions, [&](const DevSession &s) { return s.userId == id; });
    eraseIf(_devices, [&](const DevDevice &d) { return d.userId == id; });
    for (auto &table : _records)
        eraseIf(table, [&](const QJsonObject &r) { return r.value(QStringLiteral("user_id")).toString() == id; });
    // The index is grouped by user within each table, so the whole group goes at once.
    for (auto &table : _byStamp)
        table.remove(id);
    _feedback.remove(id);
    eraseIf(_avatars, [&](const DevAvatar &a) { return a.userId == id; });
}

// Keeps one picture per user: the old one is removed first, and its path then finds nothing. The
// new file id gives the user a different path on every change.
QString DevStore::setAvatar(DevUser &user, const QByteArray &contentType, const QByteArray &bytes)
{
    eraseIf(_avatars, [&](const DevAvatar &a) { return a.userId == user.id; });
    const QString fileId = newId();
    _avatars.insert(fileId, DevAvatar{user.id, contentType, bytes});
    user.avatar = avatarPathPrefix + fileId;
    user.updatedAt = now();
    return user.avatar;
}

const DevAvatar *DevStore::avatar(const QString &fileId) const
{
    auto it = _avatars.constFind(fileId);
    return it == _avatars.constEnd() ? nullptr : &*it;
}

// Adds a session beside the user's existing ones. The registration id ties it to a device, so that
// revokeDeviceTokens() can end it.
QString DevStore::issueToken(const QString &userId, const QString &deviceRegistrationId)
{
    const QString token = randomToken();
    _sessions.insert(token, DevSession{userId, deviceRegistrationId});
    return token;
}

std::optional<DevSession> DevStore::session(const QString &token) const
{
    auto it = _sessions.constFind(token);
    // A session whose user is not in the store counts as none, which can happen when loaded data
    // holds one without the other.
    if (it == _sessions.constEnd() || !_users.contains(it->userId))
        return std::nullopt;
    return *it;
}

void DevStore::revokeDeviceTokens(const QString &deviceRegistrationId)
{
    // Sessions issued without a device carry an empty id, and an empty argument would end all of
    // those.
    if (deviceRegistrationId.isEmpty())
        return;
    eraseIf(_sessions, [&](const DevSession &s) { return s.deviceRegistrationId == deviceRegistrationId; });
}

// Keeps one entry for each pair of user and device id. Registering again updates that entry, and
// an empty type or name leaves the known one as it is. Only a sign-in reactivates a device and
// moves its last login time.
DevDevice &DevStore::registerDevice(const QString &userId, const QString &deviceId, const QString &deviceType,
                                    const QString &deviceName, bool signIn)
{
    for (auto &d : _devices) {
        if (d.userId == userId && d.deviceId == deviceId) {
            if (!deviceType.isEmpty())
                d.deviceType = deviceType;
            if (!deviceName.isEmpty())
                d.deviceName = deviceName;
            if (signIn) {
                d.active = true;
                d.lastLoginAt = now();
            }
            return d;
        }
    }
    DevDevice d;
    d.id = newId();
    d.userId = userId;
    d.deviceId = deviceId;
    d.deviceType = deviceType;
    d.deviceName = deviceName;
    d.createdAt = now();
    if (signIn)
        d.lastLoginAt = d.createdAt;
    return *_devices.insert(d.id, d);
}

DevDevice *DevStore::device(const QString &registrationId)
{
    auto it = _devices.find(registrationId);
    return it == _devices.end() ? nullptr : &it.value();
}

QList<DevDevice> DevStore::devices(const QString &userId) const
{
    QList<DevDevice> out;
    for (const auto &d : _devices) {
        if (d.userId == userId)
            out.append(d);
    }
    // A hash has no fixed order, so the list is sorted by creation. Comparing the texts is enough
    // as stamps have a fixed width.
    std::sort(out.begin(), out.end(), [](const DevDevice &a, const DevDevice &b) { return a.createdAt < b.createdAt; });
    return out;
}

// Gives six digits with leading zeros, so 42 becomes "000042". A new code replaces the pending one
// for the same phone and purpose.
QString DevStore::issueCode(const QString &phone, const QString &purpose)
{
    const QString code =
        QStringLiteral("%1").arg(QRandomGenerator::system()->bounded(1000000), 6, 10, QLatin1Char('0'));
    _codes.insert(codeKey(phone, purpose), Code{code, QDateTime::currentDateTimeUtc().addSecs(kCodeLifetimeSecs)});
    return code;
}

// A matching code works once, as it is removed on success. Expiry is tested first, so a right code
// that comes too late is refused and dropped.
bool DevStore::consumeCode(const QString &phone, const QString &purpose, const QString &code)
{
    auto it = _codes.find(codeKey(phone, purpose));
    if (it == _codes.end() || code.isEmpty())
        return false;
    if (it->expires < QDateTime::currentDateTimeUtc()) {
        _codes.erase(it);
        return false;
    }
    if (!sameBytes(it->code.toUtf8(), code.toUtf8()))
        return false;
    _codes.erase(it);
    return true;
}

// Goes through the rows of all users in the table and returns copies, in no particular order and
// with inactive records included. Callers that need time order use recordsByStamp().
QList<QJsonObject> DevStore::records(const QString &userId, const QString &table) const
{
    QList<QJsonObject> out;
    const auto rows = _records.value(table);
    for (const auto &r : rows) {
        if (r.value(QStringLiteral("user_id")).toString() == userId)
            out.append(r);
    }
    return out;
}

// Looks at neither the owner nor the active flag, so callers have to check both. The pointer holds
// only until the table is next changed.
const QJsonObject *DevStore::record(const QString &table, const QString &id) const
{
    auto t = _records.constFind(table);
    if (t == _records.constEnd())
        return nullptr;
    auto r = t->constFind(id);
    return r == t->constEnd() ? nullptr : &r.value();
}

// Stores a complete new record, under a fresh id unless one is given. If the id is already in the
// table, the old record is replaced as a whole, its creation time included, and not merged.
QJsonObject DevStore::insertRecord(const QString &userId, const QString &table, const QJsonObject &fields,
                                   const QString &id)
{
    QJsonObject r = clientFields(fields);
    const QString stamp = now();
    r.insert(QStringLiteral("id"), id.isEmpty() ? newId() : id);
    r.insert(QStringLiteral("user_id"), userId);
    r.insert(QStringLiteral("created_at"), stamp);
    r.insert(QStringLiteral("updated_at"), stamp);
    r.insert(QStringLiteral("is_active"), true);
    QJsonObject &stored = _records[table][r.value(QStringLiteral("id")).toString()];
    // Must run while the old content is still there, since its stamp is what finds the index
    // entry. For a new row there is nothing to remove.
    unindex(table, stored);
    stored = r;
    index(table, stored);
    return r;
}

// Merges the fields into the record: keys that are not sent keep their values, and a null that is
// sent is stored as null. The record must exist, because operator[] would otherwise create one
// without an id or owner.
QJsonObject DevStore::updateRecord(const QString &table, const QString &id, const QJsonObject &fields)
{
    QJsonObject &r = _records[table][id];
    unindex(table, r);
    const QJsonObject changes = clientFields(fields);
    for (auto it = changes.begin(); it != changes.end(); ++it)
        r.insert(it.key(), it.value());
    r.insert(QStringLiteral("updated_at"), now());
    index(table, r);
    return r;
}

// Deleting and bringing back are both ordinary changes with a new stamp, so the record moves to
// the newest end of the index and shows up in later pages. The record must exist, as for
// updateRecord().
QJsonObject DevStore::setRecordActive(const QString &table, const QString &id, bool active)
{
    QJsonObject &r = _records[table][id];
    unindex(table, r);
    r.insert(QStringLiteral("is_active"), active);
    r.insert(QStringLiteral("updated_at"), now());
    index(table, r);
    return r;
}

// Files the record under its stamp and id. The value is the finished JSON text, so a page needs no
// serializing, but it is a copy: call this after the last change to the record.
void DevStore::index(const QString &table, const QJsonObject &record)
{
    const QString userId = record.value(QStringLiteral("user_id")).toString();
    QByteArray text;
    JsonText::appendCompact(text, QJsonValue(record));
    _byStamp[table][userId].insert_or_assign(
        {record.value(QStringLiteral("updated_at")).toString(), record.value(QStringLiteral("id")).toString()},
        std::move(text));
}

// Finds the entry through the stamp, owner and id that the record holds now. Calling it after
// "updated_at" has changed would miss the entry and leave the outdated text in the index.
void DevStore::unindex(const QString &table, const QJsonObject &record)
{
    const auto rows = _byStamp.find(table);
    if (rows == _byStamp.end())
        return;
    const auto own = rows->find(record.value(QStringLiteral("user_id")).toString());
    if (own != rows->end())
        own->erase(
            {record.value(QStringLiteral("updated_at")).toString(), record.value(QStringLiteral("id")).toString()});
}

// Returns a page of one user's records, inactive ones included, from the newest back to older
// ones. An empty `since` starts at the latest record; otherwise the page starts with the last one
// stamped `since` or earlier. With stamps 1, 2, 3 and 4, `since` 3 and limit 2, it gives 3 and 2,
// and hasMore is true because 1 is left.
DevStore::RecordPage DevStore::recordsByStamp(const QString &userId, const QString &table, const QString &since,
                                              int limit) const
{
    RecordPage page;
    const auto tableRows = _byStamp.constFind(table);
    if (tableRows == _byStamp.cend())
        return page;
    const auto own = tableRows->constFind(userId);
    if (own == tableRows->cend())
        return page;
    const StampIndex &rows = *own;
    // Past the last row stamped `since` or earlier: a QChar(0) after a text is
    // the first text that sorts after it.
    auto it = since.isEmpty() ? rows.end() : rows.lower_bound({since + QChar(0), QString()});
    // The iterator stands one past the next row, so it steps back before reading. A limit of 0
    // gives no rows, but hasMore still tells whether there are some.
    while (it != rows.begin() && page.rows.size() < limit) {
        --it;
        page.rows.append(it->second);
    }
    page.hasMore = it != rows.begin();
    return page;
}

void DevStore::addFeedback(const QString &userId, const QJsonObject &entry)
{
    _feedback[userId].append(entry);
}

QJsonArray DevStore::feedback(const QString &userId) const
{
    return _feedback.value(userId);
}

namespace {

// JSON text cannot hold arbitrary bytes, so salts, hashes and pictures are kept as Base64, which
// textBytes() reverses.
QString bytesText(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toBase64());
}

QByteArray textBytes(const QJsonValue &value)
{
    return QByteArray::fromBase64(value.toString().toLatin1());
}

QString text(const QJsonObject &o, const char *key)
{
    return o.value(QLatin1String(key)).toString();
}

}  // namespace

// Collects what has to survive a restart. Pending verification codes are left out, and so is the
// stamp index, which restore() rebuilds from the records.
QJsonObject DevStore::snapshot() const
{
    QJsonArray users;
    for (const DevUser &u : _users) {
        users.append(QJsonObject{{"id", u.id},
                                 {"username", u.username},
                                 {"phone", u.phone},
                                 {"nickname", u.nickname},
                                 {"bio", u.bio},
                                 {"avatar", u.avatar},
                                 {"salt", bytesText(u.salt)},
                                 {"password_hash", bytesText(u.passwordHash)},
                                 {"created_at", u.createdAt},
                                 {"updated_at", u.updatedAt}});
    }
    QJsonObject sessions;
    for (auto it = _sessions.cbegin(); it != _sessions.cend(); ++it)
        sessions.insert(it.key(), QJsonObject{{"user_id", it->userId}, {"device", it->deviceRegistrationId}});
    QJsonArray devices;
    for (const DevDevice &d : _devices) {
        QJsonObject device = d.toJson();
        // Replaces the null that toJson() gives for a device that has not signed in, so the field
        // is text in every saved entry.
        device.insert("last_login_at", d.lastLoginAt);
        devices.append(device);
    }
    QJsonObject records;
    for (auto table = _records.cbegin(); table != _records.cend(); ++table) {
        QJsonArray rows;
        for (const QJsonObject &row : *table)
            rows.append(row);
        records.insert(table.key(), rows);
    }
    QJsonObject feedback;
    for (auto it = _feedback.cbegin(); it != _feedback.cend(); ++it)
        feedback.insert(it.key(), *it);
    QJsonObject avatars;
    for (auto it = _avatars.cbegin(); it != _avatars.cend(); ++it) {
        avatars.insert(it.key(),
                       QJsonObject{{"user_id", it->userId},
                                   {"content_type", QString::fromLatin1(it->contentType)},
                                   {"bytes", bytesText(it->bytes)}});
    }
    // The last stamp is written as text, so its digits do not depend on how JSON numbers are
    // stored.
    return QJsonObject{{"users", users},
                       {"sessions", sessions},
                       {"devices", devices},
                       {"records", records},
                       {"feedback", feedback},
                       {"avatars", avatars},
                       {"last_stamp_us", QString::number(_lastStampUs)}};
}

// Replaces the whole content of the store, so pointers and references obtained earlier become
// invalid. Missing keys read as empty values, so a state that lacks some sections still loads.
void DevStore::restore(const QJsonObject &state)
{
    *this = DevStore();
    for (const QJsonValue &v : state.value("users").toArray()) {
        const QJsonObject o = v.toObject();
        DevUser u;
        u.id = text(o, "id");
        u.username = text(o, "username");
        u.phone = text(o, "phone");
        u.nickname = text(o, "nickname");
        u.bio = text(o, "bio");
        u.avatar = text(o, "avatar");
        u.salt = textBytes(o.value("salt"));
        u.passwordHash = textBytes(o.value("password_hash"));
        u.createdAt = text(o, "created_at");
        u.updatedAt = text(o, "updated_at");
        _users.insert(u.id, u);
    }
    const QJsonObject sessions = state.value("sessions").toObject();
    for (auto it = sessions.begin(); it != sessions.end(); ++it) {
        const QJsonObject o = it.value().toObject();
        _sessions.insert(it.key(), DevSession{text(o, "user_id"), text(o, "device")});
    }
    for (const QJsonValue &v : state.value("devices").toArray()) {
        const QJsonObject o = v.toObject();
        DevDevice d;
        d.id = text(o, "id");
        d.userId = text(o, "user_id");
        d.deviceId = text(o, "device_id");
        d.deviceType = text(o, "device_type");
        d.deviceName = text(o, "device_name");
        // An entry without the flag counts as active.
        d.active = o.value("is_active").toBool(true);
        d.createdAt = text(o, "created_at");
        d.lastLoginAt = text(o, "last_login_at");
        _devices.insert(d.id, d);
    }
    const QJsonObject records = state.value("records").toObject();
    for (auto table = records.begin(); table != records.end(); ++table) {
        // Rows of an unknown table are not taken over, so they are also gone from the next
        // snapshot.
        if (!isRecordTable(table.key()))
            continue;
        QHash<QString, QJsonObject> &rows = _records[table.key()];
        for (const QJsonValue &row : table.value().toArray()) {
            const QJsonObject record = row.toObject();
            QJsonObject &stored = rows[text(record, "id")];
            // Matters when the state lists an id twice: the later row wins, and the earlier one's
            // index entry must go, as it may lie under another stamp.
            unindex(table.key(), stored);
            // The record is stored as saved, not through insertRecord(), which would give it new
            // stamps and make it active again.
            stored = record;
            index(table.key(), stored);
        }
    }
    const QJsonObject feedback = state.value("feedback").toObject();
    for (auto it = feedback.begin(); it != feedback.end(); ++it)
        _feedback.insert(it.key(), it.value().toArray());
    const QJsonObject avatars = state.value("avatars").toObject();
    for (auto it = avatars.begin(); it != avatars.end(); ++it) {
        const QJsonObject o = it.value().toObject();
        _avatars.insert(it.key(),
                        DevAvatar{text(o, "user_id"), text(o, "content_type").toLatin1(), textBytes(o.value("bytes"))});
    }
    // Lets now() continue above the saved stamps even if the system clock was set back in the
    // meantime. Without a saved value this is 0 and the clock alone decides.
    _lastStampUs = text(state, "last_stamp_us").toLongLong();
}
