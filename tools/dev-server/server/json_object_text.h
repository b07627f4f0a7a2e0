#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>
#include <QtGlobal>

// A JSON object written member by member, for replies that carry sums of
// money: a figure goes out as the exact decimal of its cents
// ("49999999899999997.33"), where a double, and so a QJsonObject, keeps only
// about 16 digits. Keys come out sorted, as QJsonDocument writes them.
class JsonObjectText {
public:
    JsonObjectText() = default;
    // Starts from the members of `object`.
    explicit JsonObjectText(const QJsonObject &object);

    JsonObjectText &insert(const QString &key, const QJsonValue &value);
    JsonObjectText &insertCents(const QString &key, qint64 cents);
    // A value already written as JSON text (an array of such objects).
    JsonObjectText &insertJson(const QString &key, QByteArray json);

    QByteArray text() const;

    // "[a,b,...]" from values written as JSON text.
    static QByteArray arrayText(const QList<QByteArray> &elements);

private:
    QMap<QString, QByteArray> _members;
};
