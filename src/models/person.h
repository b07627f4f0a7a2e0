#pragma once

#include "models/json_model.h"
#include "models/person_summary.h"

#include <QDateTime>
#include <QExplicitlySharedDataPointer>
#include <QJsonArray>
#include <QStringList>

#include <optional>

class Person : public JsonModel {
public:
    using JsonModel::JsonModel;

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

    // What a list reads of the person before it paints a row, read on the
    // first call and kept, with every copy of the person made after it, while
    // the record is unchanged.
    const PersonSummary &summary() const;

private:
    mutable QExplicitlySharedDataPointer<PersonSummary> _summary;
};
