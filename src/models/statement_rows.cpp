/*
 * Turns account statement entries into the display texts of their rows and filters entries by a
 * search text. rowOf and rowsOf both build rows through rowWith, so a single row and a list read
 * alike. The list version shares one date cache across its rows, and the cache ends with the call.
 */
#include "models/statement_rows.h"

#include "models/format_money.h"
#include "models/money_amount.h"
#include "utils/json/json_value.h"

#include <QDateTime>
#include <QHash>

namespace statement {

bool isInflow(const QJsonObject &entry)
{
    const QJsonValue flag = entry.value(QStringLiteral("is_inflow"));
    // A boolean flag wins over the direction: false with "income" is still not an inflow. A flag
    // of any other type is ignored.
    if (flag.isBool())
        return flag.toBool();
    return jStr(entry.value(QStringLiteral("direction"))) == QLatin1String("income");
}

QJsonArray filterEntries(const QJsonArray &entries, const QString &search)
{
    // With no search the array returns untouched, including items that are not objects; a real
    // search drops those, since their texts read as empty.
    if (search.isEmpty())
        return entries;
    const QString needle = search.toLower();
    QJsonArray kept;
    for (const QJsonValue &value : entries) {
        const QJsonObject entry = value.toObject();
        const QString category = jStr(entry.value(QStringLiteral("category_name"))).toLower();
        const QString description = jStr(entry.value(QStringLiteral("description"))).toLower();
        // The original value is kept, not the lower-cased texts, so matches still show their own
        // case.
        if (category.contains(needle) || description.contains(needle))
            kept.append(value);
    }
    return kept;
}

namespace {

// A statement has many rows per day: each distinct date text is read once.
class DateTexts {
public:
    QString of(const QJsonValue &value)
    {
        // Only texts are cached, because the cache is keyed by text.
        if (!value.isString())
            return format(value);
        const QString text = value.toString();
        // Neighbouring rows often share a date, so the last answer is tried before the hash. Both
        // last values start empty, which makes an empty first text give an empty date.
        if (text == _lastText)
            return _lastDate;
        auto it = _known.constFind(text);
        // Unreadable texts are stored too, with an empty date, so they are not parsed again.
        if (it == _known.cend())
            it = _known.insert(text, format(value));
        _lastText = text;
        _lastDate = *it;
        return _lastDate;
    }

private:
    static QString format(const QJsonValue &value)
    {
        if (const std::optional<QDate> day = dayAsWritten(value))
            return day->toString(QStringLiteral("yyyy-MM-dd"));
        return QString();
    }

    QHash<QString, QString> _known;
    QString _lastText;
    QString _lastDate;
};

StatementRow rowWith(const QJsonObject &entry, DateTexts &dates)
{
    StatementRow row;
    row.date = dates.of(entry.value(QLatin1StringView("date")));
    const QString direction = jStr(entry.value(QLatin1StringView("direction")));
    // A transfer shows the other account in place of a category: with the account "Cash" the item
    // is "转账·Cash".
    if (direction == QLatin1StringView("transfer")) {
        const QString other = jStr(entry.value(QLatin1StringView("counterpart_account_name")));
        row.item = other.isEmpty() ? QStringLiteral("转账") : QStringLiteral("转账·") + other;
    } else {
        row.item = jStr(entry.value(QLatin1StringView("category_name")));
    }
    row.summary = jStr(entry.value(QLatin1StringView("description")));
    const QString amount = formatMoneyCents(centsOf(entry.value(QLatin1StringView("amount"))));
    // Exactly one of the two columns is assigned. The sign of the amount plays no part, and a
    // transfer goes through the same test as other entries.
    if (isInflow(entry))
        row.income = amount;
    else
        row.expense = amount;
    row.balance = formatMoneyCents(centsOf(entry.value(QLatin1StringView("running_balance"))));
    return row;
}

}  // namespace

StatementRow rowOf(const QJsonObject &entry)
{
    DateTexts dates;
    return rowWith(entry, dates);
}

QList<StatementRow> rowsOf(const QJsonArray &entries)
{
    QList<StatementRow> rows;
    rows.reserve(entries.size());
    DateTexts dates;
    for (const QJsonValue &value : entries)
        rows.append(rowWith(value.toObject(), dates));
    return rows;
}

}  // namespace statement
