#pragma once

#include <QJsonValue>
#include <QList>
#include <QRgb>
#include <QString>

enum class TransactionDirection { expense, income, transfer };

struct TransactionDirectionInfo {
    TransactionDirection value;
    QString wire;
    QString label;
    QRgb color;
};

namespace TransactionDirections {
// Every value, in declaration order.
const QList<TransactionDirectionInfo> &all();
// The value whose wire text equals the value's text form exactly; expense otherwise.
TransactionDirection fromValue(const QJsonValue &value);
const TransactionDirectionInfo &info(TransactionDirection direction);
QString wire(TransactionDirection direction);
QString label(TransactionDirection direction);
QRgb color(TransactionDirection direction);
}  // namespace TransactionDirections
