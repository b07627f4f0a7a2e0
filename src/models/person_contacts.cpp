/*
 * Carries a person's contact methods between the stored JSON and the rows of the editor. On
 * opening, rows come from the contact list or, failing that, from the single fields; on saving,
 * the same rows yield both a cleaned list and the values of the single fields. The remaining
 * helpers parse typed text for tags, the value score and dialling, and fall back to an empty or
 * zero result instead of throwing.
 */
#include "models/person_contacts.h"

#include "models/record_text.h"
#include "utils/json/json_value.h"

#include <QJsonValue>
#include <QRegularExpression>

namespace {

// The kind given to an entry that names none, on reading and on saving alike.
const QString kPhone = QStringLiteral("phone");

// Matches the kind exactly, case included, and passes over blank rows: phone rows " " and " 12 "
// give "12".
QString firstOfKind(const QList<ContactEntry> &contacts, const QString &type)
{
    for (const ContactEntry &entry : contacts) {
        if (entry.type != type)
            continue;
        const QString value = entry.value.trimmed();
        if (!value.isEmpty())
            return value;
    }
    return QString();
}

}  // namespace

// Built on the first call and kept for the rest of the program, so the reference stays valid.
const QList<ContactKind> &contactKinds()
{
    static const QList<ContactKind> kinds{
        {QStringLiteral("phone"), QStringLiteral("手机"), QStringLiteral("请输入手机号"), Qt::ImhDialableCharactersOnly,
         true},
        {QStringLiteral("landline"), QStringLiteral("固话"), QStringLiteral("请输入固定电话"),
         Qt::ImhDialableCharactersOnly, true},
        {QStringLiteral("wechat"), QStringLiteral("微信"), QStringLiteral("请输入微信号"), Qt::ImhNone, false},
        {QStringLiteral("email"), QStringLiteral("邮箱"), QStringLiteral("请输入邮箱"), Qt::ImhEmailCharactersOnly,
         false},
        {QStringLiteral("qq"), QStringLiteral("QQ"), QStringLiteral("请输入QQ号"), Qt::ImhNone, false},
        {QStringLiteral("address"), QStringLiteral("地址"), QStringLiteral("请输入地址"), Qt::ImhNone, false},
    };
    return kinds;
}

std::optional<ContactKind> contactKind(const QString &type)
{
    for (const ContactKind &kind : contactKinds())
        if (kind.type == type)
            return kind;
    return std::nullopt;
}

QString contactTypeHint(const QString &type)
{
    const std::optional<ContactKind> kind = contactKind(type);
    return kind ? kind->hint : QStringLiteral("请输入内容");
}

// Items that are not objects are dropped here, while buildContacts keeps them as phone rows:
// ["12", {"type": "qq", "value": "34"}] gives one row here and two there.
QList<ContactEntry> contactItems(const QJsonArray &contacts)
{
    QList<ContactEntry> out;
    for (const QJsonValue &item : contacts) {
        if (!item.isObject())
            continue;
        const QJsonObject entry = item.toObject();
        out.append(
            {enumToValue(entry.value(QLatin1String("type")), kPhone), jStr(entry.value(QLatin1String("value")))});
    }
    return out;
}

QList<ContactEntry> buildContacts(const std::optional<QJsonObject> &person)
{
    QList<ContactEntry> out;
    if (!person)
        return out;
    const QJsonValue list = person->value(QLatin1String("contacts"));
    // The number of items decides, not their content: a list with a single blank item still keeps
    // the single fields from being read.
    if (list.isArray() && !list.toArray().isEmpty()) {
        for (const QJsonValue &item : list.toArray()) {
            if (item.isObject()) {
                const QJsonObject entry = item.toObject();
                out.append({enumToValue(entry.value(QLatin1String("type")), kPhone),
                            jStr(entry.value(QLatin1String("value")))});
            } else {
                // A bare item carries no kind, so it is taken as a phone number.
                out.append({kPhone, jStr(item)});
            }
        }
        return out;
    }
    // The keys double as the kinds of the new rows, so each must be spelled as in contactKinds.
    for (const char *key : {"phone", "email", "wechat", "address"}) {
        const QString value = jStr(person->value(QLatin1String(key))).trimmed();
        if (!value.isEmpty())
            out.append({QString::fromLatin1(key), value});
    }
    return out;
}

LegacyContacts contactsToLegacy(const QList<ContactEntry> &contacts)
{
    return {firstOfKind(contacts, QStringLiteral("phone")), firstOfKind(contacts, QStringLiteral("email")),
            firstOfKind(contacts, QStringLiteral("wechat")), firstOfKind(contacts, QStringLiteral("address"))};
}

// May return fewer rows than it was given, so indexes into the editor's rows don't carry over to
// the result.
QJsonArray savedContacts(const QList<ContactEntry> &contacts)
{
    QJsonArray out;
    for (const ContactEntry &entry : contacts) {
        const QString value = entry.value.trimmed();
        if (value.isEmpty())
            continue;
        out.append(QJsonObject{{QStringLiteral("type"), enumToValue(QJsonValue(entry.type), kPhone)},
                               {QStringLiteral("value"), value}});
    }
    return out;
}

// The "null" test applies to the whole text only: "null" alone gives no tags, while "a, NULL, []"
// gives "a" and "NULL".
QStringList parseTagText(const QString &text)
{
    const QString whole = text.trimmed();
    const QString lower = whole.toLower();
    if (whole.isEmpty() || lower == QLatin1String("[]") || lower == QLatin1String("{}")
        || lower == QLatin1String("null"))
        return {};
    QStringList tags;
    for (const QString &piece : whole.split(QLatin1Char(','))) {
        const QString tag = piece.trimmed();
        if (tag.isEmpty() || tag == QLatin1String("[]") || tag == QLatin1String("{}"))
            continue;
        tags.append(tag);
    }
    return tags;
}

// A sign is accepted, so "-3" gives -3. "4.5", an empty text and a number too large for qint64 all
// fail the conversion and give 0.
qint64 parseValueScore(const QString &text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok, 10);
    return ok ? value : 0;
}

// Works on a copy and drops everything but ASCII digits and plus signs: "+86 (10) 12-34" becomes
// "+86101234".
QString dialDigits(const QString &value)
{
    static const QRegularExpression other(QStringLiteral("[^0-9+]"));
    QString digits = value;
    digits.remove(other);
    return digits;
}
