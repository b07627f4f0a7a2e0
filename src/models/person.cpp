/*
 * Gives typed access to a person's JSON record, converting a value each time it is asked for. Two
 * groups of methods serve the edit form: one yields editable text and contact rows, the other
 * tells which fields the record holds at all. The summary is the one derived result that is kept,
 * and it is rebuilt once the record's data is no longer the data it was read from.
 */
#include "models/person.h"

#include "models/person_contacts.h"
#include "models/record_text.h"
#include "utils/json/json_value.h"

// With just these two keys, formFields reports no field as held for such a person.
Person Person::named(const QString &id, const QString &name)
{
    return Person(QJsonObject{{"id", id}, {"name", name}});
}

QString Person::id() const
{
    return jStr(value("id"));
}
// Null is tested before the conversion to text, which keeps a missing id apart from an empty one;
// id() gives plain text for both.
std::optional<QString> Person::storedId() const
{
    const QJsonValue id = value("id");
    return id.isNull() ? std::nullopt : std::optional<QString>(jStr(id));
}
QString Person::name() const
{
    return jStr(value("name"));
}
QString Person::title() const
{
    return jStr(value("title"));
}
QString Person::company() const
{
    return jStr(value("company"));
}
bool Person::isActive() const
{
    return jBool(value("is_active"), true);
}

QJsonArray Person::contacts() const
{
    const QJsonValue list = value("contacts");
    return list.isArray() ? list.toArray() : QJsonArray();
}

std::optional<QDateTime> Person::createdAt() const
{
    return jDate(value("created_at"));
}
std::optional<QDateTime> Person::lastContactDate() const
{
    return jDate(value("last_contact_date"));
}
std::optional<QString> Person::introducedBy() const
{
    return jStrOrNull(value("introduced_by"));
}

QString Person::phone() const
{
    return jStr(value("phone"));
}
QString Person::email() const
{
    return jStr(value("email"));
}
QString Person::wechat() const
{
    return jStr(value("wechat"));
}
QString Person::address() const
{
    return jStr(value("address"));
}
QString Person::myRelationType() const
{
    return jStr(value("my_relation_type"));
}
double Person::relationCount() const
{
    const QJsonValue count = value("relation_count");
    // Most people have none: no text to read a number from.
    return count.isNull() ? 0 : jDouble(count);
}
std::optional<QString> Person::valueScore() const
{
    const QJsonValue score = value("value_score");
    return score.isNull() ? std::nullopt : std::optional<QString>(jStr(score));
}

// Passes the whole record rather than contacts(), because buildContacts falls back to the single
// contact fields when the list is empty.
QList<ContactEntry> Person::contactRows() const
{
    return buildContacts(toJson());
}

// Merges flag by flag: once set, a flag stays set, so several partial records can be combined in
// any order. A new form field needs a line here as well as in formFields, or the merge drops it.
Person::FormFields &Person::FormFields::operator|=(const FormFields &other)
{
    company = company || other.company;
    title = title || other.title;
    notes = notes || other.notes;
    contacts = contacts || other.contacts;
    tags = tags || other.tags;
    valueScore = valueScore || other.valueScore;
    myRelationType = myRelationType || other.myRelationType;
    return *this;
}

// Tests that a key is present, not that it has a value, so a null company counts as held.
Person::FormFields Person::formFields() const
{
    FormFields held;
    held.company = contains(QStringLiteral("company"));
    held.title = contains(QStringLiteral("title"));
    held.notes = contains(QStringLiteral("notes"));
    // One of the five keys is enough: a record with "wechat" alone marks contacts as held.
    for (const char *key : {"contacts", "phone", "email", "wechat", "address"})
        held.contacts = held.contacts || contains(QLatin1String(key));
    held.tags = contains(QStringLiteral("tags"));
    held.valueScore = contains(QStringLiteral("value_score"));
    held.myRelationType = contains(QStringLiteral("my_relation_type"));
    return held;
}

// Each field passes through fieldAsString with its own fallback, "0" for the score and empty text
// for the rest. Tags become one text first and are then split by parseTagText, so a stored list
// and a stored text end up in the same form.
Person::FormText Person::formText() const
{
    const auto text = [this](const char *key, const QString &fallback) { return fieldAsString(value(key), fallback); };
    return FormText{
        .name = text("name", QString()),
        .company = text("company", QString()),
        .title = text("title", QString()),
        .notes = text("notes", QString()),
        .valueScore = text("value_score", QStringLiteral("0")),
        .tags = parseTagText(text("tags", QString())),
    };
}

// Fills a mutable member although the method is const. The reference belongs to the kept summary,
// so don't hold on to it across a change to the record: the next call may put a new summary in its
// place.
const PersonSummary &Person::summary() const
{
    // The summary holds the record it was read from: a record written since has data of its own.
    if (!_summary || !sharesData(_summary->record, *this))
        _summary = new PersonSummary(*this);
    return *_summary;
}
