/*
 * Turns Qt strings, lists, dates and JSON into text through global PrintTo overloads, which gtest
 * finds by argument-dependent lookup.
 */
#pragma once

// Readable gtest failure messages for the Qt value types the tests compare.

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>
#include <ostream>

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

// {"a", "b"} prints as [a|b]; an empty list and a list of one empty string both print as [].
inline void PrintTo(const QStringList &list, std::ostream *os)
{
    *os << '[' << list.join(QStringLiteral("|")).toStdString() << ']';
}

inline void PrintTo(const QJsonObject &object, std::ostream *os)
{
    *os << QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

inline void PrintTo(const QJsonArray &array, std::ostream *os)
{
    *os << QJsonDocument(array).toJson(QJsonDocument::Compact).toStdString();
}

inline void PrintTo(const QJsonValue &value, std::ostream *os)
{
    // The overloads called here must stay declared above: objects, arrays and strings convert
    // implicitly to QJsonValue, so without them this would call itself endlessly. Numbers, bools
    // and null are wrapped in an array to fit a QJsonDocument: 5 prints as [5].
    if (value.isObject())
        PrintTo(value.toObject(), os);
    else if (value.isArray())
        PrintTo(value.toArray(), os);
    else if (value.isString())
        PrintTo(value.toString(), os);
    else if (value.isUndefined())
        *os << "undefined";
    else
        *os << QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).toStdString();
}

inline void PrintTo(const QDateTime &dateTime, std::ostream *os)
{
    *os << dateTime.toString(Qt::ISODateWithMs).toStdString();
}
