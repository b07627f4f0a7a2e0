#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <utility>

struct DevUser {
    QString id;
    QString username;
    QString phone;
    QString nickname;
    QString bio;
    QString avatar;
    QByteArray salt;  // empty together with the hash: the account has no password (SMS sign-up)
    QByteArray passwordHash;
    QString createdAt;
    QString updatedAt;

    // The user as the API shows it: never the password hash.
    QJsonObject toJson() const;
};

// One sign-in registration of a device.
struct DevDevice {
    QString id;  // the server's registration id
    QString userId;
    QString deviceId;  // the client's stable device id
    QString deviceType;
    QString deviceName;
    bool active = true;
    QString createdAt;
    QString lastLoginAt;

    QJsonObject toJson() const;
};

// An uploaded avatar image, kept in memory.
struct DevAvatar {
    QString userId;
    QByteArray contentType;
    QByteArray bytes;
};

struct DevSession {
    QString userId;
    QString deviceRegistrationId;  // empty when the sign-in named no device
};

// The development server's in-memory state: users, sessions, device
// registrations, verification codes and the record tables, all per user.
class DevStore {
public:
    // The record tables that sync and the collections serve.
    static const QStringList &recordTables();
    static bool isRecordTable(const QString &table);
    // Keys the server owns on every record; clients cannot set them.
    static bool isServerOwnedKey(const QString &key);

    static QString newId();
    static QString randomToken();

    // UTC time stamp with microseconds ("2024-03-05T10:00:00.123456Z"). Strictly
    // increasing, so text order is time order and no two writes share a stamp.
    QString now();

    // Users. An empty password makes an account that cannot sign in with one.
    DevUser &addUser(const QString &username, const QString &password);
    DevUser *user(const QString &id);
    const DevUser *user(const QString &id) const;
    DevUser *userByUsername(const QString &username);
    DevUser *userByPhone(const QString &phone);
    void setPassword(DevUser &user, const QString &password);
    static bool checkPassword(const DevUser &user, const QString &password);
    // Removes the user with every session, device, record and feedback entry.
    void removeUser(const QString &id);

    // Sessions (bearer tokens).
    QString issueToken(const QString &userId, const QString &deviceRegistrationId = {});
    std::optional<DevSession> session(const QString &token) const;
    void revokeDeviceTokens(const QString &deviceRegistrationId);

    // Device registrations. `signIn` reactivates the registration and stamps
    // "last_login_at"; a plain registration leaves an inactive one inactive.
    DevDevice &registerDevice(const QString &userId, const QString &deviceId, const QString &deviceType,
                              const QString &deviceName, bool signIn);
    DevDevice *device(const QString &registrationId);
    QList<DevDevice> devices(const QString &userId) const;

    // Verification codes: six random digits per phone and purpose, single use,
    // valid for five minutes.
    QString issueCode(const QString &phone, const QString &purpose);
    bool consumeCode(const QString &phone, const QString &purpose, const QString &code);

    // Records. `records` lists the user's rows of a table, deleted ones included.
    QList<QJsonObject> records(const QString &userId, const QString &table) const;
    const QJsonObject *record(const QString &table, const QString &id) const;
    // Creates a record of the user from client fields (server-owned keys are
    // ignored); an empty id gets a new UUID.
    QJsonObject insertRecord(const QString &userId, const QString &table, const QJsonObject &fields,
                             const QString &id = {});
    // Merges client fields into an existing record and stamps "updated_at".
    QJsonObject updateRecord(const QString &table, const QString &id, const QJsonObject &fields);
    QJsonObject setRecordActive(const QString &table, const QString &id, bool active);

    // One page of a sync pull: the user's rows of a table, deleted ones
    // included, as compact JSON text, newest "updated_at" first (then by id),
    // from `since` down (inclusive; from the newest when empty), at most
    // `limit` of them.
    struct RecordPage {
        QList<QByteArray> rows;
        bool hasMore = false;
    };
    // Read from an index kept in that order beside the rows' texts, so a page
    // costs what it holds: no sort, no walk of the table, no row written out.
    RecordPage recordsByStamp(const QString &userId, const QString &table, const QString &since, int limit) const;

    // Keeps the image as the user's avatar (replacing an earlier upload) and gives
    // its path, which the user's "avatar" now holds.
    QString setAvatar(DevUser &user, const QByteArray &contentType, const QByteArray &bytes);
    // An avatar by the last segment of its path; null when unknown.
    const DevAvatar *avatar(const QString &fileId) const;
    static inline const QString avatarPathPrefix = QStringLiteral("/avatars/");

    void addFeedback(const QString &userId, const QJsonObject &entry);
    QJsonArray feedback(const QString &userId) const;

    // Everything that outlives a restart (verification codes do not), as JSON,
    // and back. `restore` replaces the whole state.
    QJsonObject snapshot() const;
    void restore(const QJsonObject &state);

private:
    struct Code {
        QString code;
        QDateTime expires;
    };

    QHash<QString, DevUser> _users;
    QHash<QString, DevSession> _sessions;
    QHash<QString, DevDevice> _devices;
    QHash<QString, Code> _codes;  // key: purpose + "\n" + phone
    // A table's rows of one user as compact JSON text, by ("updated_at", id).
    using StampIndex = std::map<std::pair<QString, QString>, QByteArray>;
    void index(const QString &table, const QJsonObject &record);
    void unindex(const QString &table, const QJsonObject &record);

    QHash<QString, QHash<QString, QJsonObject>> _records;  // table -> id -> record
    QHash<QString, QHash<QString, StampIndex>> _byStamp;  // table -> user id -> rows
    QHash<QString, QJsonArray> _feedback;
    QHash<QString, DevAvatar> _avatars;  // file id -> image
    qint64 _lastStampUs = 0;
};
