#pragma once

#include "models/person.h"
#include "widgets/keyed_list_model.h"

#include <QRgb>
#include <QString>

// One row of the people list: a group's header or one person. A person's row
// holds its record with what the list reads of it before painting
// (Person::summary(), made once for the record); the texts it paints are read
// from the record when the row is painted.
struct PersonListRow {
    enum class Kind : quint8 { Section, Person };

    // The strings first and the small fields after them: no padding between them.
    QString key;
    // A section: its label; its colour and number of people below.
    QString label;
    // A person: the record.
    Person person;
    QRgb color = 0;
    int count = 0;
    Kind kind = Kind::Person;
    // A person: a company or a title shows under the name. Held here rather
    // than read through the summary: the layout asks it of every row.
    bool hasSubtitle = false;

    static PersonListRow section(const QString &label, QRgb color, int count);
    static PersonListRow ofPerson(const Person &person, const QString &key);

    // A person's name, "company · title" (or the one of them there is), the
    // number of relations, initials and avatar colour.
    QString name() const { return person.name(); }
    QString subtitle() const;
    int relationCount() const { return person.summary().relationCount; }
    const QString &initials() const { return person.summary().initials; }
    QRgb avatarColor() const { return person.summary().avatarColor; }

    // What the row shows.
    bool operator==(const PersonListRow &other) const;
};
// Moved as bytes: a row put in near the top of a long list shifts the others at once.
Q_DECLARE_TYPEINFO(PersonListRow, Q_RELOCATABLE_TYPE);

// The people list's rows in order; headers take no clicks.
class PersonListModel : public KeyedListModel<PersonListRow> {
public:
    using KeyedListModel::KeyedListModel;

    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
};
