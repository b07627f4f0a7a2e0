#include "screens/people/person_list_rows.h"

#include "models/relation_types.h"
#include "providers/relation_type_store.h"
#include "screens/people/person_list_model.h"
#include "utils/colors/palette.h"

#include <QHash>
#include <QStringList>
#include <QVarLengthArray>

#include <algorithm>

namespace {

// Position of a relation label that is not among the user's types: after all of them.
constexpr int kUnlistedPosition = 999;
// More records renewed at once than this (a whole list read again) cost less worked out anew.
constexpr qsizetype kMostReplaced = 64;

// "我的联系人" for a blank relation; the people of a label share its string.
const QString &shownLabel(const Person &person)
{
    const QString &relation = person.summary().relation;
    return relation.isEmpty() ? RelationTypeStore::kNoRelation : relation;
}

int positionOf(const QStringList &types, const QString &label)
{
    const qsizetype at = types.indexOf(label);
    return at < 0 ? kUnlistedPosition : int(at);
}

bool sameRecord(const Person &a, const Person &b)
{
    return a == b;
}

// The rows worked out before: a person whose record is unchanged keeps its
// row. Rows mostly keep their order, so they are walked alongside the new
// ones and searched by key only when the two part.
struct PreviousRows {
    const QList<PersonListRow> &rows;
    qsizetype cursor = 0;
    QHash<QString, qsizetype> at;

    const PersonListRow *reusable(const QString &key, const Person &person)
    {
        const PersonListRow *found = nullptr;
        if (cursor < rows.size() && rows[cursor].key == key) {
            found = &rows[cursor++];
        } else if (!rows.isEmpty()) {
            // Made once: an empty table would be made again at every look-up.
            if (at.isEmpty()) {
                at.reserve(rows.size());
                for (qsizetype i = 0; i < rows.size(); ++i)
                    at.insert(rows[i].key, i);
            }
            const auto it = at.constFind(key);
            if (it != at.constEnd()) {
                found = &rows[*it];
                cursor = *it + 1;
            }
        }
        if (found && found->kind == PersonListRow::Kind::Person && sameRecord(found->person, person))
            return found;
        return nullptr;
    }
};

// The keys the rows have so far, for a repeated one to be told: slots of
// (hash, row) in one table of twice the rows' number, no node made for a key.
class GivenKeys {
public:
    GivenKeys(const QList<PersonListRow> &rows, qsizetype count) : _rows(rows)
    {
        qsizetype size = 16;
        while (size < 2 * count)
            size *= 2;
        _slots.resize(size);
        _mask = size - 1;
    }

    // Whether no row has the key yet; if so, the row put in next takes it.
    bool claim(const QString &key)
    {
        const auto hash = quint32(qHash(key));
        qsizetype at = qsizetype(hash) & _mask;
        for (; _slots[at].row >= 0; at = (at + 1) & _mask) {
            if (_slots[at].hash == hash && _rows[_slots[at].row].key == key)
                return false;
        }
        _slots[at] = {hash, qint32(_rows.size())};
        return true;
    }

private:
    struct Slot {
        quint32 hash = 0;
        qint32 row = -1;
    };
    const QList<PersonListRow> &_rows;
    QList<Slot> _slots;
    qsizetype _mask = 0;
};

// A header per group and a row per person; a person whose record equals the
// one of its row in `previous` keeps that row (with the store's record in it).
QList<PersonListRow> rowsOf(const QList<PersonListRows::Group> &groups, const QList<Person> &persons,
                            const QList<PersonListRow> &previous)
{
    qsizetype total = 0;
    for (const PersonListRows::Group &group : groups)
        total += 1 + group.members.size();
    QList<PersonListRow> rows;
    rows.reserve(total);
    GivenKeys keys(rows, total);
    PreviousRows before{previous};
    int unnamed = 0;
    for (const PersonListRows::Group &group : groups) {
        rows.append(PersonListRow::section(group.label, group.color, int(group.members.size())));
        if (before.cursor < previous.size() && previous[before.cursor].key == rows.last().key)
            ++before.cursor;
        for (const qsizetype place : group.members) {
            const Person &person = persons[place];
            // The same record in the same place: its row as it was.
            if (before.cursor < previous.size()) {
                const PersonListRow &same = previous[before.cursor];
                if (same.kind == PersonListRow::Kind::Person && !same.key.startsWith(QLatin1Char('#'))
                    && JsonModel::sharesData(same.person, person) && keys.claim(same.key)) {
                    rows.append(same);
                    ++before.cursor;
                    continue;
                }
            }
            // By id; a record without one (or a repeated id) gets a key of its own.
            QString key = person.summary().id;
            if (key.isEmpty() || !keys.claim(key)) {
                key = QStringLiteral("#%1").arg(unnamed++);
                keys.claim(key);
            }
            if (const PersonListRow *kept = before.reusable(key, person)) {
                rows.append(*kept);
                rows.last().person = person;
            } else {
                rows.append(PersonListRow::ofPerson(person, key));
            }
        }
    }
    return rows;
}

}  // namespace

QString PersonListRows::labelOf(const Person &person)
{
    return shownLabel(person);
}

QList<PersonListRows::Group> PersonListRows::groupsOf(const QList<Person> &persons, const QStringList &types)
{
    QList<Group> groups;
    QHash<QString, qsizetype> indexOf;
    // The groups of the labels' strings met so far: the people of a label share
    // one, so most people find their group without a string hashed.
    QVarLengthArray<std::pair<const QChar *, qsizetype>, 16> byText;
    for (qsizetype i = 0; i < persons.size(); ++i) {
        const QString &label = shownLabel(persons[i]);
        const QChar *text = label.constData();
        const auto known =
            std::find_if(byText.cbegin(), byText.cend(), [text](const auto &seen) { return seen.first == text; });
        qsizetype group = known == byText.cend() ? -1 : known->second;
        if (group < 0) {
            auto it = indexOf.find(label);
            if (it == indexOf.end()) {
                it = indexOf.insert(label, groups.size());
                groups.append({label, relationTypeColor(label, palette::primary.argb), {}});
            }
            group = *it;
            if (byText.size() < byText.capacity())
                byText.append({text, group});
        }
        groups[group].members.append(i);
    }
    std::stable_sort(groups.begin(), groups.end(), [&types](const Group &a, const Group &b) {
        return positionOf(types, a.label) < positionOf(types, b.label);
    });
    return groups;
}

void PersonListRows::rebuild(const QList<Person> &persons)
{
    ++_rebuilds;
    _groups = groupsOf(persons, _types.all());
    // Only the rows that differ change; the open row stays open while it is shown.
    _model.setRows(rowsOf(_groups, persons, _model.rows()));
}

void PersonListRows::follow(const PersonsChange &change, const QList<Person> &persons)
{
    if (!apply(change, persons) || !inOrder() || shownCount() != persons.size())
        rebuild(persons);
}

bool PersonListRows::apply(const PersonsChange &change, const QList<Person> &persons)
{
    using Kind = PersonsChange::Kind;
    switch (change.kind) {
    case Kind::None:
        return true;
    case Kind::Reset:
        return false;
    case Kind::Replaced:
        if (change.rows.size() > kMostReplaced || shownCount() != persons.size())
            return false;
        for (const qsizetype place : change.rows) {
            if (place >= persons.size() || !replace(place, persons[place]))
                return false;
        }
        return true;
    case Kind::Inserted:
        if (shownCount() + change.count != persons.size() || change.first + change.count > persons.size())
            return false;
        return insert(change.first, change.count, persons);
    case Kind::Removed:
        if (shownCount() - change.rows.size() != persons.size())
            return false;
        return remove(change.rows);
    }
    return false;
}

bool PersonListRows::replace(qsizetype place, const Person &person)
{
    const auto [group, rank] = find(place);
    if (group < 0)
        return false;
    const int row = headerRow(group) + 1 + int(rank);
    const QString key = _model.rowAt(row).key;
    if (key != person.summary().id)
        return false;
    const QString label = labelOf(person);
    if (label == _groups[group].label) {
        _model.setRowAt(row, PersonListRow::ofPerson(person, key));
        return true;
    }
    // A group that is not shown yet finds its place among the others when all is worked out anew.
    qsizetype to = groupNamed(label);
    if (to < 0)
        return false;
    const bool emptied = _groups[group].members.size() == 1;
    takeOut(group, rank);
    if (emptied && to > group)
        --to;
    putIn(to, place, PersonListRow::ofPerson(person, key));
    return true;
}

bool PersonListRows::insert(qsizetype first, qsizetype count, const QList<Person> &persons)
{
    for (Group &group : _groups) {
        for (qsizetype &member : group.members) {
            if (member >= first)
                member += count;
        }
    }
    for (qsizetype place = first; place < first + count; ++place) {
        const Person &person = persons[place];
        const qsizetype to = groupNamed(labelOf(person));
        if (to < 0)
            return false;
        putIn(to, place, PersonListRow::ofPerson(person, person.summary().id));
    }
    return true;
}

bool PersonListRows::remove(const QList<qsizetype> &places)
{
    for (qsizetype k = places.size() - 1; k >= 0; --k) {
        const auto [group, rank] = find(places[k]);
        if (group < 0)
            return false;
        takeOut(group, rank);
    }
    // The people after each one gone move up a place.
    for (Group &group : _groups) {
        for (qsizetype &member : group.members)
            member -= std::upper_bound(places.begin(), places.end(), member) - places.begin();
    }
    return true;
}

void PersonListRows::takeOut(qsizetype group, qsizetype rank)
{
    const int header = headerRow(group);
    _model.removeRowAt(header + 1 + int(rank));
    _groups[group].members.remove(rank);
    if (_groups[group].members.isEmpty()) {
        _model.removeRowAt(header);
        _groups.remove(group);
    } else {
        recount(group);
    }
}

void PersonListRows::putIn(qsizetype group, qsizetype place, PersonListRow row)
{
    QList<qsizetype> &members = _groups[group].members;
    const qsizetype rank = std::lower_bound(members.begin(), members.end(), place) - members.begin();
    members.insert(rank, place);
    _model.insertRowAt(headerRow(group) + 1 + int(rank), std::move(row));
    recount(group);
}

void PersonListRows::recount(qsizetype group)
{
    const Group &g = _groups[group];
    _model.setRowAt(headerRow(group), PersonListRow::section(g.label, g.color, int(g.members.size())));
}

bool PersonListRows::inOrder() const
{
    // Listed labels by their type's place, the others (all at one place) as first met.
    const QStringList types = _types.all();
    for (qsizetype g = 1; g < _groups.size(); ++g) {
        const Group &a = _groups[g - 1];
        const Group &b = _groups[g];
        const int pa = positionOf(types, a.label);
        const int pb = positionOf(types, b.label);
        if (pa > pb || (pa == pb && a.members.first() > b.members.first()))
            return false;
    }
    return true;
}

qsizetype PersonListRows::shownCount() const
{
    qsizetype count = 0;
    for (const Group &group : _groups)
        count += group.members.size();
    return count;
}

int PersonListRows::headerRow(qsizetype group) const
{
    qsizetype row = 0;
    for (qsizetype g = 0; g < group; ++g)
        row += 1 + _groups[g].members.size();
    return int(row);
}

qsizetype PersonListRows::groupNamed(const QString &label) const
{
    for (qsizetype g = 0; g < _groups.size(); ++g) {
        if (_groups[g].label == label)
            return g;
    }
    return -1;
}

std::pair<qsizetype, qsizetype> PersonListRows::find(qsizetype place) const
{
    for (qsizetype g = 0; g < _groups.size(); ++g) {
        const QList<qsizetype> &members = _groups[g].members;
        const auto it = std::lower_bound(members.begin(), members.end(), place);
        if (it != members.end() && *it == place)
            return {g, it - members.begin()};
    }
    return {-1, -1};
}
