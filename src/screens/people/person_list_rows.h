#pragma once

#include "models/person.h"
#include "providers/persons_change.h"

#include <QList>
#include <QRgb>
#include <QString>
#include <QStringList>

#include <utility>

class PersonListModel;
class RelationTypeStore;
struct PersonListRow;

// The people list's rows kept in step with the people store. People stand in
// groups by the user's relation to them (the user's relation types in their
// order, other labels after them in the order first met, store order within a
// group), each group under a header row. A change the store describes touches
// only the rows it changed; anything else (a reset, a new group, groups out of
// order) is worked out again from every person, and rows that look the same
// stay.
class PersonListRows {
public:
    // A group: its label, colour and people, by their places in the store's list.
    struct Group {
        QString label;
        QRgb color = 0;
        QList<qsizetype> members;
    };

    // `types` give the groups' order; they outlive the rows.
    PersonListRows(PersonListModel &model, const RelationTypeStore &types) : _model(model), _types(types) {}

    // "我的联系人" for a blank relation.
    static QString labelOf(const Person &person);
    // The groups of the people, in the order the list shows them under `types`.
    static QList<Group> groupsOf(const QList<Person> &persons, const QStringList &types);

    // Every row worked out again from the people.
    void rebuild(const QList<Person> &persons);
    // The rows after the change that left the store's people as `persons`.
    void follow(const PersonsChange &change, const QList<Person> &persons);
    // How often every row was worked out again.
    int rebuilds() const { return _rebuilds; }

private:
    bool apply(const PersonsChange &change, const QList<Person> &persons);
    bool replace(qsizetype place, const Person &person);
    bool insert(qsizetype first, qsizetype count, const QList<Person> &persons);
    bool remove(const QList<qsizetype> &places);
    // The person at the place leaves its group's rows (an emptied group goes).
    void takeOut(qsizetype group, qsizetype rank);
    // The person at the place joins the group's rows.
    void putIn(qsizetype group, qsizetype place, PersonListRow row);
    // The group's header shows its number of people.
    void recount(qsizetype group);
    // As groupsOf() would order them, with the relation types as they are now.
    bool inOrder() const;
    qsizetype shownCount() const;
    int headerRow(qsizetype group) const;
    qsizetype groupNamed(const QString &label) const;
    // The group and the rank in it of the person at the place; -1s when not shown.
    std::pair<qsizetype, qsizetype> find(qsizetype place) const;

    PersonListModel &_model;
    const RelationTypeStore &_types;
    QList<Group> _groups;
    int _rebuilds = 0;
};
