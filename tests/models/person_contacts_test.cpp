/*
 * Checks how contact data moves between its stored and its editable shapes, and how small text
 * inputs are read. buildContacts turns a person's record into rows, while savedContacts and
 * contactsToLegacy turn rows back into the list and the fixed legacy fields. Whole results are
 * compared, so the order of rows counts as much as their content.
 */
#include "models/person_contacts.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <QJsonArray>

namespace {

using Rows = QList<ContactEntry>;

// The type goes through fromLatin1 and so must stay plain ASCII here; a value may hold any text.
ContactEntry row(const char *type, const QString &value)
{
    return {QString::fromLatin1(type), value};
}

TEST(PersonContactsTest, RowsComeFromTheListOrElseFromTheLegacyFields)
{
    const struct {
        const char *name;
        std::optional<QJsonObject> person;
        // Types come out in lower case, and a missing type or a bare string counts as phone. A
        // list item without a value still gives an empty row, whereas a blank legacy field gives
        // none.
        Rows rows;
    } cases[] = {
        {"no person", std::nullopt, {}},
        {"empty list, legacy phone",
         QJsonObject{{"contacts", QJsonArray{}}, {"phone", " 138 "}},
         {row("phone", "138")}},
        {"list items",
         QJsonObject{{"contacts",
                      QJsonArray{QJsonObject{{"type", "WeChat"}, {"value", "wx"}}, QJsonObject{{"value", "1"}}, "plain",
                                 QJsonObject{{"type", "email"}}, QJsonObject{{"type", "fax"}, {"value", "9"}}}}},
         {row("wechat", "wx"), row("phone", "1"), row("phone", "plain"), row("email", ""), row("fax", "9")}},
        {"the list wins over legacy fields",
         QJsonObject{{"contacts", QJsonArray{QJsonObject{{"type", "qq"}, {"value", "42"}}}}, {"phone", "138"}},
         {row("qq", "42")}},
        {"legacy order, blanks and nulls left out",
         QJsonObject{{"address", "街"}, {"wechat", "  "}, {"email", "a@b"}, {"phone", QJsonValue::Null}},
         {row("email", "a@b"), row("address", "街")}},
        {"contacts not a list", QJsonObject{{"contacts", "x"}, {"wechat", "w"}}, {row("wechat", "w")}},
    };
    // QJsonObject keeps its keys sorted, which would put address before email; the expected rows
    // show that buildContacts follows an order of its own.
    for (const auto &c : cases)
        EXPECT_EQ(buildContacts(c.person), c.rows) << c.name;
}

TEST(PersonContactsTest, SavedRowsAndLegacyFields)
{
    // Unknown kinds and repeated phones must survive saving, while the blank phone must not.
    const Rows rows{row("landline", "010"), row("phone", "  "), row("phone", " 138 "),
                    row("phone", "139"),    row("QQ", " 7 "),   row("email", " a@b ")};
    const QJsonArray saved = savedContacts(rows);
    EXPECT_EQ(
        saved,
        (QJsonArray{QJsonObject{{"type", "landline"}, {"value", "010"}},
                    QJsonObject{{"type", "phone"}, {"value", "138"}}, QJsonObject{{"type", "phone"}, {"value", "139"}},
                    QJsonObject{{"type", "qq"}, {"value", "7"}}, QJsonObject{{"type", "email"}, {"value", "a@b"}}}));
    // A legacy field has room for one value: the blank phone is passed over, " 138 " is trimmed
    // and taken, and 139 is dropped.
    const LegacyContacts legacy = contactsToLegacy(rows);
    EXPECT_EQ(legacy.phone, "138");
    EXPECT_EQ(legacy.email, "a@b");
    EXPECT_EQ(legacy.wechat, "");
    EXPECT_EQ(legacy.address, "");

    const LegacyContacts none = contactsToLegacy({row("landline", "010"), row("qq", "7")});
    EXPECT_TRUE(none.phone.isEmpty() && none.email.isEmpty() && none.wechat.isEmpty() && none.address.isEmpty());
    EXPECT_TRUE(savedContacts({row("phone", " ")}).isEmpty());
}

TEST(PersonContactsTest, HintsOfTheKinds)
{
    EXPECT_EQ(contactKinds().size(), 6);
    EXPECT_EQ(contactTypeHint("phone"), "请输入手机号");
    EXPECT_EQ(contactTypeHint("qq"), "请输入QQ号");
    EXPECT_EQ(contactTypeHint("fax"), "请输入内容");
}

TEST(PersonContactsTest, TagTexts)
{
    const struct {
        QString text;
        // Empty markers are dropped both as the whole text and as single items, but repeated tags
        // stay.
        QStringList tags;
    } cases[] = {
        {"", {}},
        {"  ", {}},
        {"[]", {}},
        {"{}", {}},
        {"NULL", {}},
        {"Null", {}},
        {"a, b", {"a", "b"}},
        {"a,,b", {"a", "b"}},
        {" a , [] , {} ,a", {"a", "a"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(parseTagText(c.text), c.tags) << c.text.toStdString();
}

TEST(PersonContactsTest, ValueScoresAndDialledDigits)
{
    const struct {
        QString text;
        // Only a whole number counts, so "85.5" gives 0 and not 85.
        qint64 score;
    } scores[] = {{"", 0}, {"abc", 0}, {"85.5", 0}, {"150", 150}, {"-5", -5}, {" 42 ", 42}};
    for (const auto &c : scores)
        EXPECT_EQ(parseValueScore(c.text), c.score) << c.text.toStdString();

    const struct {
        QString typed;
        QString dialled;
    } numbers[] = {
        {"+86 (138) 0013-8000", "+8613800138000"}, {"010-1234 5678", "01012345678"}, {"无号码", ""}, {"", ""}};
    for (const auto &c : numbers)
        EXPECT_EQ(dialDigits(c.typed), c.dialled) << c.typed.toStdString();
}

}  // namespace
