#pragma once

#include "services/preference_type_error.h"

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

// The preference file could not be written; the change was not kept.
class PreferenceWriteError : public QuillMossError {
public:
    explicit PreferenceWriteError(const QString &message) : QuillMossError("PreferenceWriteError", message) {}
};

// Typed key-value preferences in one JSON file, readable by the user only.
//
// Strings, booleans, integers and string lists keep their types across a restart
// (a one-item list stays a list, an integer stays an integer). Every change is
// written at once and atomically; a failed write throws PreferenceWriteError and
// leaves the store as it was. Reading a key as another type throws
// PreferenceTypeError; a missing key reads as none.
//
// Secrets never go here: they belong in the platform's SecretStore.
// Used from the UI thread only.
class Preferences : public QObject {
    Q_OBJECT
public:
    // Loads the file at `path`. A missing file starts empty; a file that cannot be
    // read or parsed is moved aside to `<path>.corrupt` and the store starts empty.
    explicit Preferences(const QString &path, QObject *parent = nullptr);

    // The per-user data folder + "/preferences.json".
    static QString defaultPath();

    QString path() const { return _path; }

    std::optional<QString> getString(const QString &key) const;
    std::optional<bool> getBool(const QString &key) const;
    std::optional<qint64> getInt(const QString &key) const;
    std::optional<QStringList> getStringList(const QString &key) const;

    void setString(const QString &key, const QString &value);
    void setBool(const QString &key, bool value);
    void setInt(const QString &key, qint64 value);
    void setStringList(const QString &key, const QStringList &value);

    // Removing a key that is not there is not an error.
    void remove(const QString &key);
    bool contains(const QString &key) const;
    // Sorted.
    QStringList keys() const;

Q_SIGNALS:
    void changed(const QString &key);

private:
    void load();
    void store(const QString &key, const QJsonValue &value);
    void save(const QJsonObject &values) const;
    [[noreturn]] void typeError(const QString &key, const char *wanted) const;

    QString _path;
    QJsonObject _values;
};
