#pragma once

#include "models/person.h"
#include "utils/field_edit.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

// The plain values the person requests take and give (PersonService sends
// them, PersonProvider and the forms pass them on).

// The fields of a new person. Absent values travel as JSON null.
struct NewPerson {
    QString name;
    std::optional<QString> phone;
    std::optional<QString> email;
    std::optional<QString> company;
    std::optional<QString> title;  // job title
    std::optional<QString> wechat;
    std::optional<QString> address;
    std::optional<QJsonArray> contacts;  // [{"type", "value"}, ...]
    std::optional<QString> tags;  // "a, b, c"
    std::optional<QString> notes;
    std::optional<QString> myRelationType;
    std::optional<qint64> valueScore;
};

// The fields an edit changes. A cleared text or number is sent as null, a
// cleared contact or tag list as [].
struct PersonChanges {
    FieldEdit<QString> name;
    FieldEdit<QString> phone;
    FieldEdit<QString> email;
    FieldEdit<QString> company;
    FieldEdit<QString> title;
    FieldEdit<QString> wechat;
    FieldEdit<QString> address;
    FieldEdit<QJsonArray> contacts;
    FieldEdit<QString> tags;  // "a, b, c"
    FieldEdit<QString> notes;
    FieldEdit<QString> category;
    FieldEdit<qint64> valueScore;
};

// One page of people and where it came from.
struct PersonPage {
    QList<Person> people;
    bool fromCache = false;
    // The server's page was full: another may follow. (What the user saved
    // here and has not pushed changes how many people a page shows.)
    bool morePages = false;
};

// What a create or update gave: the server's decoded reply (an object is the
// person), or, when it was made in the cache alone, the local record.
struct PersonWrite {
    QJsonValue value;
    bool local = false;

    bool isPerson() const { return value.isObject(); }
    Person person() const { return Person(value.toObject()); }
};
