/*
 * Gives account types their labels and lists the types on offer, both from one table of built-in
 * values. Types outside the table are kept as they are, so free text from a record still shows and
 * can be chosen.
 */
#include "models/account_types.h"

#include "utils/json/json_value.h"

#include <QJsonObject>

#include <array>
#include <utility>

namespace {

struct BuiltInType {
    const char *value;
    const char *label;
};

// One table for the labels and the options.
constexpr std::array<BuiltInType, 5> kBuiltIn{{
    {"cash", "现金"},
    {"bank", "银行卡"},
    {"wallet", "电子钱包"},
    {"credit", "信用卡"},
    {"iou", "往来"},
}};

}  // namespace

QString accountTypeLabel(const QString &type)
{
    // Relies on "cash" being the table's first row; reordering the table would change the label of
    // an empty type.
    if (type.isEmpty())
        return QString::fromUtf8(kBuiltIn[0].label);
    for (const BuiltInType &t : kBuiltIn)
        if (type == QLatin1String(t.value))
            return QString::fromUtf8(t.label);
    return type;
}

QStringList accountTypeOptions(const QJsonArray &accounts)
{
    QStringList options;
    for (const BuiltInType &t : kBuiltIn)
        options.append(QString::fromLatin1(t.value));
    for (const QJsonValue &entry : accounts) {
        if (!entry.isObject())
            continue;
        const QString type = jStr(entry.toObject().value(QStringLiteral("account_type")));
        // Checking against the list so far drops repeats and built-in values alike: "bank",
        // "gift", "gift" adds just one "gift".
        if (!type.isEmpty() && !options.contains(type))
            options.append(type);
    }
    return options;
}

QStringList accountTypeOptions(const QList<Account> &accounts)
{
    // Goes through JSON so that both overloads share one set of rules.
    QJsonArray maps;
    for (const Account &account : accounts)
        maps.append(account.toJson());
    return accountTypeOptions(maps);
}
