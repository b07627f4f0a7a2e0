#include "providers/person_name_table.h"

#include <QSet>

#include <algorithm>
#include <utility>

void PersonNameTable::fill(PersonNames cached, const QList<const QList<Person> *> &held)
{
    for (const QList<Person> *people : held) {
        for (const Person &person : *people) {
            const QString id = person.id();
            if (!id.isEmpty() && !cached.contains(id))
                cached.insert(id, person.name());
        }
    }
    _names = std::move(cached);
    _filled = true;
}

void PersonNameTable::clear()
{
    _names.clear();
    _filled = false;
}

bool PersonNameTable::take(const QList<Person> &people, qsizetype first, qsizetype count)
{
    const qsizetype end = count < 0 ? people.size() : std::min(people.size(), first + count);
    bool moved = false;
    QSet<QString> seen;
    for (qsizetype i = std::max<qsizetype>(first, 0); i < end; ++i) {
        const QString id = people[i].id();
        if (id.isEmpty() || seen.contains(id))
            continue;
        seen.insert(id);
        // Looked up read-only: a table shared with a reader is copied only for a change.
        const QString name = people[i].name();
        const auto it = std::as_const(_names).constFind(id);
        if (it != _names.cend() && *it == name)
            continue;
        _names.insert(id, name);
        moved = true;
    }
    return moved;
}

bool PersonNameTable::take(const Person &person)
{
    return take(QList<Person>{person});
}

bool PersonNameTable::remove(const QString &id)
{
    // A removal copies a shared table even for a missing id.
    return _names.contains(id) && _names.remove(id);
}
