#pragma once

#include "models/person.h"
#include "widgets/keyed_list_model.h"

#include <QRgb>
#include <QString>

// One row of the people list: a group's header or one person, with the texts
// the row shows worked out once.
struct PersonListRow {
    enum class Kind : quint8 { Section, Person };

    // The strings first and the small fields after them: no padding between them.
    QString key;
    // A section: its label; its colour and number of people below.
    QString label;
    // A person: the record, its name, "company · title", its initials; its
    // number of relations and avatar colour below.
    Person person;
    QString name;
    QString subtitle;
    QString initials;
    QRgb color = 0;
    int count = 0;
    int relationCount = 0;
    QRgb avatarColor = 0;
    Kind kind = Kind::Person;

    static PersonListRow section(const QString &label, QRgb color, int count);
    static PersonListRow ofPerson(const Person &person, const QString &key);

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
