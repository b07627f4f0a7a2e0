#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The contact methods and tags of a person as the person editor works on them.

// One contact method: a kind ("phone", "landline", "wechat", "email", "qq",
// "address", or any other lower-case text) and the value as typed.
struct ContactEntry {
    QString type;
    QString value;

    bool operator==(const ContactEntry &) const = default;
};

// One of the six kinds the kind menu offers.
struct ContactKind {
    QString type;
    QString label;  // menu text
    QString hint;  // hint of the value field
    Qt::InputMethodHints keyboard;
    bool callable;  // gets a call button
};

// The six kinds, in menu order.
const QList<ContactKind> &contactKinds();
// The kind with that type, or none for a type the menu does not offer.
std::optional<ContactKind> contactKind(const QString &type);
// The hint of a kind's value field; "请输入内容" for a kind the menu does not offer.
QString contactTypeHint(const QString &type);

// The rows a person opens with: its "contacts" list when that holds anything
// (every item, blanks included), else its "phone", "email", "wechat" and
// "address" in that order, blank ones left out.
QList<ContactEntry> buildContacts(const std::optional<QJsonObject> &person);
// The items of a "contacts" list that are objects, in order: the kind
// lower-cased ("phone" when it has none) and the value as stored.
QList<ContactEntry> contactItems(const QJsonArray &contacts);

// The single contact fields a person record also keeps.
struct LegacyContacts {
    QString phone;
    QString email;
    QString wechat;
    QString address;
};
// For each legacy field the trimmed value of the first row of exactly that
// kind that is not blank, else "".
LegacyContacts contactsToLegacy(const QList<ContactEntry> &contacts);
// The rows that are not blank, trimmed, as [{"type", "value"}, ...].
QJsonArray savedContacts(const QList<ContactEntry> &contacts);

// A tag text ("a, b") as the tags it holds: split at ",", pieces trimmed,
// empty ones and "[]"/"{}" dropped; "", "[]", "{}" and "null" (any case) give
// none. Duplicates stay.
QStringList parseTagText(const QString &text);

// The value score as typed: a whole number with blanks around it, else 0.
qint64 parseValueScore(const QString &text);

// What is dialled for a typed number: its digits and plus signs, in order.
QString dialDigits(const QString &value);
