#include "json_object_text.h"

#include "models/format_money.h"
#include "utils/json/json_text.h"

JsonObjectText::JsonObjectText(const QJsonObject &object)
{
    for (auto it = object.begin(); it != object.end(); ++it)
        insert(it.key(), it.value());
}

JsonObjectText &JsonObjectText::insert(const QString &key, const QJsonValue &value)
{
    QByteArray json;
    JsonText::appendCompact(json, value);
    return insertJson(key, std::move(json));
}

JsonObjectText &JsonObjectText::insertCents(const QString &key, qint64 cents)
{
    // "-1234.50": the app's plain money text is a JSON number as it stands.
    return insertJson(key, formatMoneyPlainCents(cents).toLatin1());
}

JsonObjectText &JsonObjectText::insertJson(const QString &key, QByteArray json)
{
    _members.insert(key, std::move(json));
    return *this;
}

QByteArray JsonObjectText::text() const
{
    QByteArray out("{");
    for (auto it = _members.begin(); it != _members.end(); ++it) {
        if (it != _members.begin())
            out += ',';
        JsonText::appendCompact(out, QJsonValue(it.key()));
        out += ':';
        out += it.value();
    }
    out += '}';
    return out;
}

QByteArray JsonObjectText::arrayText(const QList<QByteArray> &elements)
{
    qsizetype size = elements.size() + 2;
    for (const QByteArray &e : elements)
        size += e.size();
    QByteArray out;
    out.reserve(size);
    out += '[';
    for (qsizetype i = 0; i < elements.size(); ++i) {
        if (i > 0)
            out += ',';
        out += elements[i];
    }
    out += ']';
    return out;
}
