#pragma once

#include "models/json_model.h"

#include <QDate>
#include <QDateTime>
#include <QtGlobal>

#include <optional>

class Account : public JsonModel {
public:
    using JsonModel::JsonModel;

    QString id() const;
    QString name() const;
    // True unless the record says otherwise.
    bool isActive() const;
    // Computed by the server; the cache has no column for it.
    std::optional<double> balance() const;
    // The balance in cents; none when the record carries none (a cached
    // account: not known, not 0) or when it is too large to hold.
    std::optional<qint64> knownBalanceCents() const;
    std::optional<QString> personId() const;
    // "cash" when absent or null.
    QString accountType() const;
    std::optional<QString> icon() const;
    std::optional<QDateTime> initialDate() const;
    // The calendar day of "initial_date" as written, whatever its zone.
    std::optional<QDate> initialDay() const;
    // 0.0 when absent or unparsable.
    double initialBalance() const;
};
