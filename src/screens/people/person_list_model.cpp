#include "screens/people/person_list_model.h"

#include "models/person_visuals.h"

#include <QHash>
#include <QSet>

#include <limits>

namespace {

// "relation_count" as a whole number, 0 when absent or unreadable.
int relationCountOf(const Person &person)
{
    const double value = person.relationCount();
    if (!(value > 0))
        return 0;
    return value >= std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : int(value);
}

// One string for each initial the list has met: a long list holds a few
// hundred surnames, not a copy of one for every person.
QString sharedInitials(const QString &name)
{
    // A name that starts with a letter of its own (no blank, no surrogate
    // pair) has that letter as its initials, found without a string made.
    static QHash<char16_t, QString> byLetter;
    if (!name.isEmpty() && !name.front().isSpace() && !name.front().isSurrogate()) {
        auto it = byLetter.constFind(name.front().unicode());
        if (it == byLetter.constEnd())
            it = byLetter.insert(name.front().unicode(), initialsOf(name));
        return *it;
    }
    static QSet<QString> met;
    const QString initials = initialsOf(name);
    auto it = met.constFind(initials);
    if (it == met.constEnd())
        it = met.insert(initials);
    return *it;
}

// "company · title", or the one of them there is.
QString subtitleOf(const Person &person)
{
    QString company = person.company();
    QString title = person.title();
    if (title.isEmpty())
        return company;
    if (company.isEmpty())
        return title;
    return company + QStringLiteral(" · ") + title;
}

}  // namespace

PersonListRow PersonListRow::section(const QString &label, QRgb color, int count)
{
    PersonListRow row;
    row.kind = Kind::Section;
    row.key = QStringLiteral("§") + label;
    row.label = label;
    row.color = color;
    row.count = count;
    return row;
}

PersonListRow PersonListRow::ofPerson(const Person &person, const QString &key)
{
    PersonListRow row;
    row.kind = Kind::Person;
    row.key = key;
    row.person = person;
    row.name = person.name();
    row.subtitle = subtitleOf(person);
    row.relationCount = relationCountOf(person);
    row.initials = sharedInitials(row.name);
    row.avatarColor = avatarColorFor(row.name);
    return row;
}

bool PersonListRow::operator==(const PersonListRow &other) const
{
    if (kind != other.kind || key != other.key)
        return false;
    if (kind == Kind::Section)
        return label == other.label && color == other.color && count == other.count;
    return name == other.name && subtitle == other.subtitle && relationCount == other.relationCount;
}

QVariant PersonListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const PersonListRow &row = rowAt(index.row());
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return row.kind == PersonListRow::Kind::Section ? row.label : row.name;
    return {};
}

Qt::ItemFlags PersonListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid() || index.row() >= rowCount() || rowAt(index.row()).kind == PersonListRow::Kind::Section)
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled;
}
