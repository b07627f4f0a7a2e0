#include "models/person_summary.h"

#include "models/person.h"
#include "models/person_visuals.h"

#include <QHash>
#include <QSet>

#include <limits>

namespace {

// A long list holds a few hundred initials and a few relation labels, not a copy of one for every person.
QString shared(QSet<QString> &met, const QString &text)
{
    auto it = met.constFind(text);
    if (it == met.constEnd())
        it = met.insert(text);
    return *it;
}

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
    return shared(met, initialsOf(name));
}

int wholeCount(double value)
{
    if (!(value > 0))
        return 0;
    return value >= std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : int(value);
}

}  // namespace

PersonSummary::PersonSummary(const Person &person) : record(person)
{
    static QSet<QString> relations;
    const QString name = person.name();
    id = person.id();
    relation = shared(relations, person.myRelationType().trimmed());
    initials = sharedInitials(name);
    avatarColor = avatarColorFor(name);
    relationCount = wholeCount(person.relationCount());
    hasSubtitle = !person.company().isEmpty() || !person.title().isEmpty();
}
