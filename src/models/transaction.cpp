#include "models/transaction.h"

#include "models/money_amount.h"
#include "models/record_text.h"
#include "utils/json/json_value.h"

#include <QJsonArray>
#include <QRegularExpression>

QString Transaction::id() const
{
    return jStr((*this)["id"]);
}
QString Transaction::description() const
{
    return jStr((*this)["description"]);
}
bool Transaction::isActive() const
{
    return jBool((*this)["is_active"], true);
}
std::optional<QDateTime> Transaction::date() const
{
    return jDate((*this)["date"]);
}
TransactionDirection Transaction::direction() const
{
    return TransactionDirections::fromValue((*this)["direction"]);
}
TransactionType Transaction::type() const
{
    return TransactionTypes::fromValue((*this)["type"]);
}
std::optional<QString> Transaction::accountId() const
{
    return jStrOrNull((*this)["account_id"]);
}
std::optional<QString> Transaction::targetAccountId() const
{
    return jStrOrNull((*this)["target_account_id"]);
}
QString Transaction::directionText() const
{
    return enumToValue((*this)["direction"], QString());
}
std::optional<QString> Transaction::categoryId() const
{
    return jStrOrNull((*this)["category_id"]);
}
QString Transaction::category() const
{
    return jStr((*this)["category"]);
}
std::optional<QDateTime> Transaction::createdAt() const
{
    return jDate((*this)["created_at"]);
}
std::optional<QDate> Transaction::day() const
{
    return dayAsWritten((*this)["date"]);
}
double Transaction::amount() const
{
    return jDouble((*this)["amount"]);
}
std::optional<qint64> Transaction::amountCents() const
{
    return centsOf((*this)["amount"]);
}
std::optional<QString> Transaction::personId() const
{
    return jStrOrNull((*this)["person_id"]);
}

QStringList Transaction::personIds() const
{
    QStringList ids = jStrList((*this)["person_ids"]);
    if (ids.isEmpty()) {
        const QString single = jStr((*this)["person_id"]);
        if (!single.isEmpty() && single != QLatin1String("null"))
            ids.append(single);
    }
    return ids;
}

QStringList Transaction::tags() const
{
    const QJsonValue value = (*this)["tags"];
    if (value.isArray()) {
        QStringList out;
        for (const QJsonValue &v : value.toArray())
            out.append(jsonTextForm(v));
        return out;
    }
    if (!value.isString())
        return {};
    const QString text = value.toString().trimmed();
    if (text.isEmpty())
        return {};
    static const QRegularExpression separators(QStringLiteral("[，,;；]"));
    QStringList out;
    for (const QString &piece : text.split(separators))
        out.append(piece.trimmed());
    return out;
}
