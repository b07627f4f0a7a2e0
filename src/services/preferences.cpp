/*
 * Keeps one JSON object in memory as the working copy of a preference file. The constructor reads
 * the file once, and the getters afterwards look only at memory. A change is made on a copy of the
 * object, written to disk, and only then swapped in and announced through changed(), so a write
 * that throws leaves memory untouched. The getters answer nothing for an absent key and throw when
 * the stored type differs from the one asked for.
 */
#include "services/preferences.h"

#include "platform/private_files.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

// The switch has no default, so a compiler that checks enum switches can point out an unhandled
// type; the return after it covers a value outside the enum.
const char *typeName(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return "string";
    case QJsonValue::Bool:
        return "bool";
    case QJsonValue::Double:
        return "number";
    case QJsonValue::Array:
        return "list";
    case QJsonValue::Object:
        return "object";
    case QJsonValue::Null:
        return "null";
    case QJsonValue::Undefined:
        return "undefined";
    }
    return "unknown";
}

}  // namespace

Preferences::Preferences(const QString &path, QObject *parent) : QObject(parent), _path(path)
{
    load();
}

QString Preferences::defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/preferences.json");
}

void Preferences::load()
{
    QFile file(_path);
    // Returns before any problem is recorded, so a first start neither logs a warning nor moves
    // anything aside.
    if (!file.exists())
        return;

    QString problem;
    if (!file.open(QIODevice::ReadOnly)) {
        problem = file.errorString();
    } else {
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
        // Closed before the rename further down, which some platforms refuse while the file is
        // still open.
        file.close();
        if (error.error != QJsonParseError::NoError)
            problem = error.errorString();
        else if (!document.isObject())
            problem = QStringLiteral("not a JSON object");
        else
            _values = document.object();
    }
    if (problem.isEmpty())
        return;

    // Keep the unreadable file for inspection rather than overwrite it on the next change.
    const QString aside = _path + QStringLiteral(".corrupt");
    // QFile::rename does not replace an existing target, so an older copy has to go first. Only
    // the latest unreadable file is therefore kept.
    QFile::remove(aside);
    if (QFile::rename(_path, aside))
        qWarning().noquote() << "Preferences: cannot read" << _path << "(" + problem + "), kept it as" << aside
                             << "and starting empty";
    else
        qWarning().noquote() << "Preferences: cannot read" << _path
                             << "(" + problem + ") nor move it aside; starting empty";
}

void Preferences::save(const QJsonObject &values) const
{
    const QString folder = QFileInfo(_path).absolutePath();
    if (!PrivateFiles::makeFolder(folder))
        throw PreferenceWriteError(QStringLiteral("cannot create the folder %1").arg(folder));

    // QSaveFile writes to a temporary file and replaces the real one on commit(). A throw before
    // that discards the temporary file and leaves the previous preferences on disk.
    QSaveFile file(_path);
    if (!file.open(QIODevice::WriteOnly))
        throw PreferenceWriteError(QStringLiteral("cannot write %1: %2").arg(_path, file.errorString()));
    // The temporary file becomes the preference file: restrict it before anything is written.
    if (!file.setPermissions(PrivateFiles::ownerFile))
        throw PreferenceWriteError(QStringLiteral("cannot restrict the permissions of %1").arg(_path));
    const QByteArray text = QJsonDocument(values).toJson(QJsonDocument::Indented);
    // A short write skips commit(), so a truncated text never replaces the old file.
    if (file.write(text) != text.size() || !file.commit())
        throw PreferenceWriteError(QStringLiteral("cannot write %1: %2").arg(_path, file.errorString()));
}

void Preferences::store(const QString &key, const QJsonValue &value)
{
    // Storing an equal value causes no write and no signal. An absent key reads as Undefined,
    // which equals no string, bool, number or list, so a first store always goes through.
    if (_values.value(key) == value)
        return;
    QJsonObject next = _values;
    next.insert(key, value);
    // Throws on failure, so the assignment and the signal below happen only for a change that is
    // on disk. A slot of changed() already reads the new value.
    save(next);
    _values = std::move(next);
    Q_EMIT changed(key);
}

void Preferences::typeError(const QString &key, const char *wanted) const
{
    // Looks the value up again to name its stored type: 2.5 read through getInt is reported as a
    // "number" where an "integer" was wanted.
    throw PreferenceTypeError(QStringLiteral("preference \"%1\" holds a %2, not a %3")
                                  .arg(key, QLatin1String(typeName(_values.value(key))), QLatin1String(wanted)));
}

std::optional<QString> Preferences::getString(const QString &key) const
{
    const QJsonValue value = _values.value(key);
    if (value.isUndefined())
        return std::nullopt;
    if (!value.isString())
        typeError(key, "string");
    return value.toString();
}

std::optional<bool> Preferences::getBool(const QString &key) const
{
    const QJsonValue value = _values.value(key);
    if (value.isUndefined())
        return std::nullopt;
    if (!value.isBool())
        typeError(key, "bool");
    return value.toBool();
}

std::optional<qint64> Preferences::getInt(const QString &key) const
{
    const QJsonValue value = _values.value(key);
    if (value.isUndefined())
        return std::nullopt;
    // toInteger answers its default for anything that is not a whole number in range:
    // two different defaults tell such a value apart from a stored one.
    const qint64 first = value.toInteger(0);
    // For a stored 2.5 the two calls give 0 and 1, which differ, so it is refused; a stored 0
    // gives 0 both times and passes.
    if (!value.isDouble() || first != value.toInteger(1))
        typeError(key, "integer");
    return first;
}

std::optional<QStringList> Preferences::getStringList(const QString &key) const
{
    const QJsonValue value = _values.value(key);
    if (value.isUndefined())
        return std::nullopt;
    if (!value.isArray())
        typeError(key, "string list");
    QStringList list;
    const QJsonArray array = value.toArray();
    list.reserve(array.size());
    for (const QJsonValue &item : array) {
        // One item of another type fails the whole read rather than being dropped. An empty array
        // passes and gives an empty list, which is distinct from the nullopt of an absent key.
        if (!item.isString())
            typeError(key, "string list");
        list.append(item.toString());
    }
    return list;
}

void Preferences::setString(const QString &key, const QString &value)
{
    store(key, QJsonValue(value));
}

void Preferences::setBool(const QString &key, bool value)
{
    store(key, QJsonValue(value));
}

void Preferences::setInt(const QString &key, qint64 value)
{
    store(key, QJsonValue(value));
}

void Preferences::setStringList(const QString &key, const QStringList &value)
{
    store(key, QJsonArray::fromStringList(value));
}

void Preferences::remove(const QString &key)
{
    // Without this check, removing an absent key would rewrite the file and emit changed() for
    // nothing.
    if (!_values.contains(key))
        return;
    QJsonObject next = _values;
    next.remove(key);
    save(next);
    _values = std::move(next);
    Q_EMIT changed(key);
}

bool Preferences::contains(const QString &key) const
{
    return _values.contains(key);
}

QStringList Preferences::keys() const
{
    return _values.keys();  // QJsonObject keeps its keys sorted
}
