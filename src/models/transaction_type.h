#pragma once

#include <QJsonValue>
#include <QList>
#include <QString>

enum class TransactionType { business, social, daily, gift, other, transfer };

// Types carry no colour: screens show their wire text or label only.
struct TransactionTypeInfo {
    TransactionType value;
    QString wire;
    QString label;
};

namespace TransactionTypes {
// Every value, in declaration order.
const QList<TransactionTypeInfo> &all();
// The value whose wire text equals the value's text form exactly; other otherwise.
TransactionType fromValue(const QJsonValue &value);
const TransactionTypeInfo &info(TransactionType type);
QString wire(TransactionType type);
QString label(TransactionType type);
}  // namespace TransactionTypes
