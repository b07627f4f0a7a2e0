#pragma once

#include "models/json_model.h"
#include "models/person.h"

#include <QJsonValue>
#include <QList>

#include <optional>

// The chain the server finds between two people: the people in order, the
// start first, and the link between each person and the next.
class PersonPath : public JsonModel {
public:
    using JsonModel::JsonModel;

    // One link of the chain.
    class Edge : public JsonModel {
    public:
        using JsonModel::JsonModel;

        // None unless the type is text.
        std::optional<QString> type() const;
        // None unless the label is text with more than blanks in it.
        std::optional<QString> label() const;
    };

    // The chain of a path reply; none when the reply names none (a null or
    // absent "path"). Throws FormatError when the reply or its chain is not
    // an object.
    static std::optional<PersonPath> fromReply(const QJsonValue &reply);

    // Empty unless the chain holds a list; an item that is not an object
    // reads as an empty record.
    QList<Person> nodes() const;
    QList<Edge> edges() const;
};

// What the server answered to a path read: the chain, or none when it names
// none (the two people are not linked).
struct PersonPathReply {
    std::optional<PersonPath> path;
};
