/*
 * Gives typed access to one transaction record. Most methods read a single field and convert it on
 * each call, so nothing is cached and a changed record shows at once. Some fields have two
 * readings, one for display or calculation and one that keeps what was written. The people and the
 * tags each come in two stored forms, which are brought to one list here.
 */
#include "models/transaction.h"

#include "models/linked_people.h"
#include "models/money_amount.h"
#include "models/record_text.h"
#include "utils/json/json_value.h"

#include <QJsonArray>
#include <QRegularExpression>

QString Transaction::id() const
{
    return jStr(value("id"));
}
QString Transaction::description() const
{
    return jStr(value("description"));
}
bool Transaction::isActive() const
{
    return jBool(value("is_active"), true);
}
std::optional<QDateTime> Transaction::date() const
{
    return jDate(value("date"));
}
std::optional<QString> Transaction::dateText() const
{
    return jStrOrNull(value("date"));
}
TransactionDirection Transaction::direction() const
{
    return TransactionDirections::fromValue(value("direction"));
}
TransactionType Transaction::type() const
{
    return TransactionTypes::fromValue(value("type"));
}
std::optional<QString> Transaction::accountId() const
{
    return jStrOrNull(value("account_id"));
}
std::optional<QString> Transaction::targetAccountId() const
{
    return jStrOrNull(value("target_account_id"));
}
QString Transaction::directionText() const
{
    // Unlike direction(), this does not turn an unknown text into expense.
    return enumToValue(value("direction"), QString());
}
std::optional<QString> Transaction::categoryId() const
{
    return jStrOrNull(value("category_id"));
}
QString Transaction::category() const
{
    return jStr(value("category"));
}
std::optional<QDateTime> Transaction::createdAt() const
{
    return jDate(value("created_at"));
}
std::optional<QDate> Transaction::day() const
{
    // Read from the written text and not through date(), since a change of zone could move the
    // day.
    return dayAsWritten(value("date"));
}
double Transaction::amount() const
{
    return jDouble(value("amount"));
}
std::optional<qint64> Transaction::amountCents() const
{
    // Whole cents add up exactly, which the double of amount() does not promise.
    return centsOf(value("amount"));
}
std::optional<QString> Transaction::personId() const
{
    return jStrOrNull(value("person_id"));
}

QStringList Transaction::personIds() const
{
    QStringList ids = jStrList(value("person_ids"));
    // The single id counts only when the list yields nothing: with "person_ids" ["a"] and
    // "person_id" "b" the result is just "a".
    if (ids.isEmpty()) {
        const QString single = jStr(value("person_id"));
        // The text "null" is taken as no person, not as an id.
        if (!single.isEmpty() && single != QLatin1String("null"))
            ids.append(single);
    }
    return ids;
}
QStringList Transaction::linkedPersonIds() const
{
    // The leading :: is needed: inside the class the bare name finds this method, which takes no
    // arguments.
    return ::linkedPersonIds(*this);
}

QStringList Transaction::tags() const
{
    const QJsonValue stored = value("tags");
    if (stored.isArray()) {
        QStringList out;
        // Items of a list are neither trimmed nor split, so one that holds a comma stays one tag.
        for (const QJsonValue &v : stored.toArray())
            out.append(jsonTextForm(v));
        return out;
    }
    if (!stored.isString())
        return {};
    const QString text = stored.toString().trimmed();
    if (text.isEmpty())
        return {};
    static const QRegularExpression separators(QStringLiteral("[，,;；]"));
    QStringList out;
    // The text "a, b;;c" gives "a", "b", "" and "c".
    for (const QString &piece : text.split(separators))
        out.append(piece.trimmed());
    return out;
}
