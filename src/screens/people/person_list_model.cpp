/*
 * Makes the rows of the people list, decides when two rows look alike, and answers the view's
 * questions about them. The factories fill a row with what layout needs, while longer texts are
 * put together from the record on request. The comparison goes from cheap tests to dearer ones.
 */
#include "screens/people/person_list_model.h"

PersonListRow PersonListRow::section(const QString &label, QRgb color, int count)
{
    PersonListRow row;
    row.kind = Kind::Section;
    // The mark keeps a group's key different from a person's id that reads the same as the label.
    row.key = QStringLiteral("§") + label;
    row.label = label;
    row.color = color;
    row.count = count;
    return row;
}

PersonListRow PersonListRow::ofPerson(const Person &person, const QString &key)
{
    // Read on the person handed in, so that it keeps the summary for the next list built over it.
    person.summary();
    PersonListRow row;
    row.kind = Kind::Person;
    row.key = key;
    row.person = person;
    row.hasSubtitle = person.summary().hasSubtitle;
    return row;
}

QString PersonListRow::subtitle() const
{
    QString company = person.company();
    QString title = person.title();
    // Company "A" and title "B" give "A · B"; with both empty the result is the empty company.
    if (title.isEmpty())
        return company;
    if (company.isEmpty())
        return title;
    return company + QStringLiteral(" · ") + title;
}

bool PersonListRow::operator==(const PersonListRow &other) const
{
    if (kind != other.kind || key != other.key)
        return false;
    if (kind == Kind::Section)
        return label == other.label && color == other.color && count == other.count;
    // One shared record means the same texts, so none need be built.
    if (JsonModel::sharesData(person, other.person))
        return true;
    return name() == other.name() && subtitle() == other.subtitle() && relationCount() == other.relationCount();
}

QVariant PersonListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const PersonListRow &row = rowAt(index.row());
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return row.kind == PersonListRow::Kind::Section ? row.label : row.name();
    return {};
}

Qt::ItemFlags PersonListModel::flags(const QModelIndex &index) const
{
    // The range is tested before rowAt(), and headers get no flags, so they cannot be selected.
    if (!index.isValid() || index.row() >= rowCount() || rowAt(index.row()).kind == PersonListRow::Kind::Section)
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled;
}
