#pragma once

#include "models/json_model.h"
#include "models/transaction_direction.h"
#include "models/transaction_type.h"

#include <QDate>
#include <QDateTime>
#include <QStringList>
#include <QtGlobal>

#include <optional>

class Transaction : public JsonModel {
public:
    using JsonModel::JsonModel;

    QString id() const;
    QString description() const;
    // True unless the record says otherwise.
    bool isActive() const;
    std::optional<QDateTime> date() const;
    // "date" as written, a value that is not text as its text form; none when
    // absent, null or empty.
    std::optional<QString> dateText() const;
    TransactionDirection direction() const;
    // The stored direction lower-cased, as a form opens it; "" when absent.
    QString directionText() const;
    TransactionType type() const;
    std::optional<QString> accountId() const;
    // The receiving account of a transfer.
    std::optional<QString> targetAccountId() const;
    std::optional<QString> categoryId() const;
    // The free category text older records carry; "" when absent.
    QString category() const;
    std::optional<QDateTime> createdAt() const;
    // The calendar day of "date" as written, whatever its zone.
    std::optional<QDate> day() const;
    // 0.0 when absent or unparsable.
    double amount() const;
    // The amount in cents (absent counts as 0); none when it cannot be held.
    std::optional<qint64> amountCents() const;
    std::optional<QString> personId() const;
    // The "person_ids" list (empty texts dropped); when that is empty, the
    // single "person_id" if it names anyone.
    QStringList personIds() const;
    // Everyone the transaction links, as a list of people names them
    // (models/linked_people.h).
    QStringList linkedPersonIds() const;
    // A list as its items' text forms, or one text split at the Chinese and
    // Latin separators (empty pieces stay: they were written so).
    QStringList tags() const;
};
