#include "models/json_model.h"

#include <algorithm>

QJsonObject JsonModel::asMap(const QJsonValue &value)
{
    return value.isObject() ? value.toObject() : QJsonObject();
}

QJsonObject JsonModel::compacted(const QJsonObject &record)
{
    QJsonObject copy = record;
    copy.begin();  // the first write access to a shared object copies its values, to their number
    return copy;
}

QJsonValue JsonModel::value(const QString &key) const
{
    const auto it = _data.constFind(key);
    return it == _data.constEnd() ? QJsonValue(QJsonValue::Null) : it.value();
}

QJsonValue JsonModel::value(const char *key) const
{
    const QLatin1StringView name(key);
    // Keys are ASCII, where Latin-1 and UTF-8 agree; any other goes the long way.
    if (std::any_of(name.begin(), name.end(), [](char c) { return (c & 0x80) != 0; }))
        return value(QString::fromUtf8(key));
    const auto it = _data.constFind(name);
    return it == _data.constEnd() ? QJsonValue(QJsonValue::Null) : it.value();
}

QJsonValue JsonModel::set(const QString &key, const QJsonValue &value)
{
    const QJsonValue stored = value.isUndefined() ? QJsonValue(QJsonValue::Null) : value;
    _data.insert(key, stored);
    return stored;
}

QJsonValue JsonModel::remove(const QString &key)
{
    const QJsonValue old = _data.take(key);
    return old.isUndefined() ? QJsonValue(QJsonValue::Null) : old;
}
