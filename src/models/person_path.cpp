/*
 * Turns the server's chain reply into a PersonPath and reads typed values from its JSON. fromReply
 * checks the outer shape and throws when it is wrong; the getters after it read leniently, and the
 * two lists are built anew on each call.
 */
#include "models/person_path.h"

#include "utils/json/exceptions.h"

#include <QJsonArray>

namespace {

template <typename Record>
QList<Record> recordsOf(const QJsonValue &list)
{
    // A value that is not a list gives an empty array. Items are converted without filtering, so a
    // bad item still takes its place and the later positions do not shift.
    const QJsonArray items = list.toArray();
    QList<Record> out;
    out.reserve(items.size());
    for (const QJsonValue &item : items)
        out.append(Record(item.toObject()));
    return out;
}

}  // namespace

std::optional<QString> PersonPath::Edge::type() const
{
    const QJsonValue type = value("type");
    return type.isString() ? std::optional<QString>(type.toString()) : std::nullopt;
}

std::optional<QString> PersonPath::Edge::label() const
{
    const QJsonValue label = value("label");
    // Trimming serves the test alone: " boss " comes back with its blanks.
    if (!label.isString() || label.toString().trimmed().isEmpty())
        return std::nullopt;
    return label.toString();
}

std::optional<PersonPath> PersonPath::fromReply(const QJsonValue &reply)
{
    if (!reply.isObject())
        throw FormatError(QStringLiteral("the chain reply is not an object"));
    const QJsonValue path = reply.toObject().value(QLatin1String("path"));
    if (path.isNull() || path.isUndefined())
        return std::nullopt;
    if (!path.isObject())
        throw FormatError(QStringLiteral("the chain is not an object"));
    return PersonPath(path.toObject());
}

QList<Person> PersonPath::nodes() const
{
    return recordsOf<Person>(value("nodes"));
}

QList<PersonPath::Edge> PersonPath::edges() const
{
    return recordsOf<Edge>(value("edges"));
}
