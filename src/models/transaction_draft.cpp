/*
 * Checks an assistant's reply once and then reads its fields on demand. fromReply rejects an
 * amount or people list of the wrong kind before a draft exists; the other fields are not checked
 * and are read leniently. What the reply leaves out stays none, so a form can tell it from a
 * stated value.
 */
#include "models/transaction_draft.h"

#include "models/money_amount.h"
#include "utils/json/exceptions.h"
#include "utils/json/json_value.h"

namespace {

bool isNone(const QJsonValue &value)
{
    return value.isUndefined() || value.isNull();
}

std::optional<QString> textOrNone(const QJsonValue &value)
{
    // Null is sorted out before the conversion, so that it does not become a text. An empty text
    // is kept and is not none.
    return isNone(value) ? std::nullopt : std::optional<QString>(jsonTextForm(value));
}

}  // namespace

TransactionDraft TransactionDraft::fromReply(const QJsonObject &reply)
{
    const QJsonValue amount = reply.value(QLatin1String("amount"));
    // Null counts as absent here, but a number written as text, such as "12", throws.
    if (!isNone(amount) && !amount.isDouble())
        throw FormatError(QStringLiteral("amount is not a number"));
    const QJsonValue people = reply.value(QLatin1String("person_ids"));
    if (!isNone(people) && !people.isArray())
        throw FormatError(QStringLiteral("person_ids is not a list"));
    return TransactionDraft(reply);
}

std::optional<QString> TransactionDraft::direction() const
{
    return textOrNone(value("direction"));
}
std::optional<QString> TransactionDraft::categoryId() const
{
    return textOrNone(value("category_id"));
}
std::optional<QString> TransactionDraft::accountId() const
{
    return textOrNone(value("account_id"));
}
std::optional<double> TransactionDraft::amount() const
{
    const QJsonValue stored = value("amount");
    // A stated 0 gives 0.0, while an absent amount gives none.
    return stored.isDouble() ? std::optional<double>(stored.toDouble()) : std::nullopt;
}
QStringList TransactionDraft::personIds() const
{
    return jStrList(value("person_ids"));
}
std::optional<QDate> TransactionDraft::day() const
{
    return dayAsWritten(value("date"));
}
QString TransactionDraft::note() const
{
    return jStr(value("note"));
}
bool TransactionDraft::readByModel() const
{
    // Only the exact text "ai" counts; an absent source gives false.
    return value("source") == QJsonValue(QStringLiteral("ai"));
}
