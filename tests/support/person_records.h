#pragma once

#include "models/person.h"

#include <QJsonObject>
#include <QList>

namespace test {

// The people of raw rows, as a screen hands them to the store.
inline QList<Person> people(const QList<QJsonObject> &rows)
{
    QList<Person> out;
    out.reserve(rows.size());
    for (const QJsonObject &row : rows)
        out.append(Person(row));
    return out;
}

}  // namespace test
