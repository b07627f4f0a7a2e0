#include "models/json_model.h"

QJsonObject JsonModel::asMap(const QJsonValue &value)
{
    return value.isObject() ? value.toObject() : QJsonObject();
}

QJsonValue JsonModel::operator[](const QString &key) const
{
    const auto it = _data.constFind(key);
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
