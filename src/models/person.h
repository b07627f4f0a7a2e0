#pragma once

#include "models/json_model.h"
#include "models/person_contacts.h"
#include "models/person_summary.h"

#include <QDateTime>
#include <QExplicitlySharedDataPointer>
#include <QJsonArray>
#include <QStringList>

#include <optional>

class Person : public JsonModel {
public:
    using JsonModel::JsonModel;
    explicit Person(JsonModel record) : JsonModel(std::move(record)) {}

    // A record holding the id and the name alone, for a person a page knows
    // by them only (opened from a link).
    static Person named(const QString &id, const QString &name);

    QString id() const;
    // None when the record has no id (absent or null); an empty one stays "".
    std::optional<QString> storedId() const;
    QString name() const;
    // The person's job title.
    QString title() const;
    QString company() const;
    // True unless the record says otherwise.
    bool isActive() const;
    // The stored list when "contacts" is a list, else an empty one.
    QJsonArray contacts() const;
    std::optional<QDateTime> createdAt() const;
    std::optional<QDateTime> lastContactDate() const;
    // The id of the person who made the introduction.
    std::optional<QString> introducedBy() const;
    // The single contact fields kept beside the "contacts" list.
    QString phone() const;
    QString email() const;
    QString wechat() const;
    QString address() const;
    // The user's own relation to the person, as the user named it.
    QString myRelationType() const;
    // Counted by the server; 0.0 when absent or unparsable.
    double relationCount() const;
    // The value score's text form; none when absent or null.
    std::optional<QString> valueScore() const;

    // The fields the person form edits, as editable text (fieldAsString): a
    // list gives its non-blank items joined by ", ", and none, null or an
    // empty text gives "" ("0" for the value score). The tags are the pieces
    // of that text (parseTagText).
    struct FormText {
        QString name, company, title, notes, valueScore;
        QStringList tags;
    };
    FormText formText() const;
    // The contact rows the person form opens with (buildContacts).
    QList<ContactEntry> contactRows() const;

    // Which of the fields the person form edits the record holds at all (a
    // null one included): a partial record, from the graph or a chain, lacks
    // some, and an edit sends those only once the form has a value for them.
    struct FormFields {
        bool company = false;
        bool title = false;
        bool notes = false;
        // Any of the contact list and the single contact fields.
        bool contacts = false;
        bool tags = false;
        bool valueScore = false;
        bool myRelationType = false;

        FormFields &operator|=(const FormFields &other);
    };
    FormFields formFields() const;

    // What a list reads of the person before it paints a row, read on the
    // first call and kept, with every copy of the person made after it, while
    // the record is unchanged.
    const PersonSummary &summary() const;

private:
    mutable QExplicitlySharedDataPointer<PersonSummary> _summary;
};
