#pragma once

#include "models/json_model.h"

#include <QDate>
#include <QStringList>

#include <optional>

// A transaction the assistant read from one line of text: only what its reply
// states, for a form to take over.
class TransactionDraft : public JsonModel {
public:
    // Throws FormatError when the amount is not a number or the people not a
    // list: a reply of the wrong kind applies nothing.
    static TransactionDraft fromReply(const QJsonObject &reply);

    // Text forms; none when absent or null.
    std::optional<QString> direction() const;
    std::optional<QString> categoryId() const;
    std::optional<QString> accountId() const;
    // None unless the reply holds a number.
    std::optional<double> amount() const;
    // The text forms of the listed ids, empty ones dropped.
    QStringList personIds() const;
    // The day as written; none when absent, empty or unreadable.
    std::optional<QDate> day() const;
    // "" when absent or null.
    QString note() const;
    // Whether the assistant's model read the line ("ai"), not its rules.
    bool readByModel() const;

private:
    using JsonModel::JsonModel;
};
