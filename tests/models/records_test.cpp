/*
 * Checks the typed models laid over JSON records: what each getter returns for good, odd, empty,
 * null and absent fields. A model is built from a QJsonObject, and its getters convert on reading,
 * mostly falling back to a default or nullopt when a value can't be used. The tests also cover
 * writing through Person and User, the summary a Person caches, and the replies read by
 * LunarConversion and TransactionDraft, which can refuse their input. Many tables stream the
 * record into the failure message, since their cases share one assertion line.
 */
#include "models/account.h"
#include "models/budget.h"
#include "models/device.h"
#include "models/lunar_conversion.h"
#include "models/person.h"
#include "models/person_relation.h"
#include "models/record_text.h"
#include "models/task.h"
#include "models/transaction.h"
#include "models/transaction_category.h"
#include "models/transaction_draft.h"
#include "models/user.h"
#include "utils/json/exceptions.h"
#include "utils/json/json_value.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

// status() compares the stored text as it is, so "Completed" reads as pending until
// normalizeEnumFields has put it in lower case. Normalising does not trim, so " completed" stays
// pending either way, and a number is never taken for a status.
TEST(Task, StatusMatchesWireTextExactlyUnlessNormalised)
{
    const struct {
        QJsonObject record;
        TaskStatus raw;
        TaskStatus normalised;
    } cases[] = {
        {QJsonObject{}, TaskStatus::pending, TaskStatus::pending},
        {QJsonObject{{"status", QJsonValue()}}, TaskStatus::pending, TaskStatus::pending},
        {QJsonObject{{"status", "completed"}}, TaskStatus::completed, TaskStatus::completed},
        {QJsonObject{{"status", "Completed"}}, TaskStatus::pending, TaskStatus::completed},
        {QJsonObject{{"status", "IN_PROGRESS"}}, TaskStatus::pending, TaskStatus::inProgress},
        {QJsonObject{{"status", " completed"}}, TaskStatus::pending, TaskStatus::pending},
        {QJsonObject{{"status", 2}}, TaskStatus::pending, TaskStatus::pending},
    };
    for (const auto &c : cases) {
        // Pending is both a real status and the answer for unknown text, so a misread status shows
        // up as pending and not as an error.
        EXPECT_EQ(Task(c.record).status(), c.raw) << jsonTextForm(c.record["status"]).toStdString();
        EXPECT_EQ(Task(normalizeEnumFields(c.record)).status(), c.normalised)
            << jsonTextForm(c.record["status"]).toStdString();
    }
}

// Flags accept more than booleans: the number 1 and the text "true" both read as true, and a
// numeric id becomes text. An empty end_time counts as absent and gives nullopt, while a missing
// id or title gives "".
TEST(Task, GettersOfAFullAndOfAnEmptyRecord)
{
    const Task full(QJsonObject{{"id", 42},
                                {"title", "写报告"},
                                {"description", "d"},
                                {"priority", "high"},
                                {"is_all_day", 1},
                                {"is_recurring", "true"},
                                {"end_time", "18:00"}});
    EXPECT_EQ(full.id(), "42");
    EXPECT_EQ(full.title(), QString::fromUtf8("写报告"));
    EXPECT_EQ(full.description(), "d");
    EXPECT_EQ(full.priority(), TaskPriority::high);
    EXPECT_TRUE(full.isAllDay());
    EXPECT_TRUE(full.isRecurring());
    EXPECT_EQ(full.endTime(), QString("18:00"));

    const Task empty;
    EXPECT_EQ(empty.id(), "");
    EXPECT_EQ(empty.title(), "");
    EXPECT_EQ(empty.priority(), TaskPriority::medium);
    EXPECT_FALSE(empty.isAllDay());
    EXPECT_FALSE(empty.isRecurring());
    EXPECT_EQ(empty.endTime(), std::nullopt);
    EXPECT_EQ(Task(QJsonObject{{"end_time", ""}}).endTime(), std::nullopt);
}

// Covers a well-formed record first, then one whose fields hold the wrong kind of value.
TEST(Person, GettersAndDefaults)
{
    const QJsonArray contacts{QJsonObject{{"type", "phone"}, {"value", "138"}}};
    const Person person(QJsonObject{{"id", "p1"},
                                    {"name", "张三"},
                                    {"title", "CTO"},
                                    {"company", "Acme"},
                                    {"is_active", 0},
                                    {"contacts", contacts},
                                    {"created_at", "2024-03-05T10:30:00Z"},
                                    {"introduced_by", "p0"}});
    EXPECT_EQ(person.id(), "p1");
    EXPECT_EQ(person.name(), QString::fromUtf8("张三"));
    EXPECT_EQ(person.title(), "CTO");
    EXPECT_EQ(person.company(), "Acme");
    EXPECT_FALSE(person.isActive());
    EXPECT_EQ(person.contacts(), contacts);
    // The trailing Z has to be honoured: read as local time, 10:30 would be a different moment on
    // a machine outside UTC, and the comparison would fail there.
    EXPECT_EQ(person.createdAt(), QDateTime(QDate(2024, 3, 5), QTime(10, 30), Qt::UTC));
    EXPECT_EQ(person.lastContactDate(), std::nullopt);
    EXPECT_EQ(person.introducedBy(), QString("p0"));

    // Text under contacts is not wrapped into a list but gives an empty array, and an empty
    // introduced_by means that nobody is named.
    const Person bare(QJsonObject{{"contacts", "138"}, {"is_active", "maybe"}, {"introduced_by", ""}});
    EXPECT_TRUE(bare.contacts().isEmpty());
    EXPECT_TRUE(bare.isActive());  // unreadable reads as active
    EXPECT_TRUE(Person().isActive());
    EXPECT_EQ(bare.introducedBy(), std::nullopt);
}

// The two balances fail differently. An unreadable initial balance becomes 0.0, because that
// getter always returns a number, while an unreadable current balance stays nullopt and so can't
// be mistaken for a real zero. Numeric text is accepted, including exponents: "1e2" gives 100.0.
TEST(Account, TypeDefaultsToCashAndNumbersAreTolerant)
{
    const struct {
        QJsonObject record;
        QString type;
        double initialBalance;
        std::optional<double> balance;
    } cases[] = {
        {QJsonObject{}, "cash", 0.0, std::nullopt},
        {QJsonObject{{"account_type", QJsonValue()}, {"initial_balance", "abc"}}, "cash", 0.0, std::nullopt},
        {QJsonObject{{"account_type", "bank"}, {"initial_balance", "12.5"}, {"balance", 99.9}}, "bank", 12.5, 99.9},
        {QJsonObject{{"initial_balance", -3}, {"balance", "1e2"}}, "cash", -3.0, 100.0},
        {QJsonObject{{"balance", "n/a"}}, "cash", 0.0, std::nullopt},
    };
    for (const auto &c : cases) {
        const Account account(c.record);
        EXPECT_EQ(account.accountType(), c.type);
        EXPECT_EQ(account.initialBalance(), c.initialBalance);
        EXPECT_EQ(account.balance(), c.balance);
    }

    // A date without a time or zone reads as midnight in local time, which is what the
    // two-argument QDateTime constructor builds for the comparison. No is_active is stored, so the
    // account counts as active.
    const Account account(QJsonObject{
        {"id", "a1"}, {"name", "钱包"}, {"person_id", "p1"}, {"icon", "wallet"}, {"initial_date", "2024-01-01"}});
    EXPECT_EQ(account.id(), "a1");
    EXPECT_EQ(account.name(), QString::fromUtf8("钱包"));
    EXPECT_TRUE(account.isActive());
    EXPECT_EQ(account.personId(), QString("p1"));
    EXPECT_EQ(account.icon(), QString("wallet"));
    EXPECT_EQ(account.initialDate(), QDateTime(QDate(2024, 1, 1), QTime(0, 0)));
}

// Enum text must match exactly here as well; the second record shows what each getter falls back
// to.
TEST(Transaction, EnumsAndAccounts)
{
    const Transaction transfer(QJsonObject{{"id", "t1"},
                                           {"direction", "transfer"},
                                           {"type", "gift"},
                                           {"account_id", "a1"},
                                           {"target_account_id", "a2"},
                                           {"date", "2024-03-05"},
                                           {"is_active", false},
                                           {"description", "礼金"}});
    EXPECT_EQ(transfer.direction(), TransactionDirection::transfer);
    EXPECT_EQ(transfer.type(), TransactionType::gift);
    EXPECT_EQ(transfer.accountId(), QString("a1"));
    EXPECT_EQ(transfer.targetAccountId(), QString("a2"));
    EXPECT_EQ(transfer.date(), QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
    EXPECT_FALSE(transfer.isActive());
    EXPECT_EQ(transfer.description(), QString::fromUtf8("礼金"));

    // The capital in "Income" keeps it from matching, so the direction becomes expense. A caller
    // that wants stored capitals understood has to normalise the record first. An unknown type
    // becomes other, and an unreadable date gives nullopt instead of some default day.
    const Transaction odd(QJsonObject{{"direction", "Income"}, {"type", "lunch"}, {"date", "soon"}});
    EXPECT_EQ(odd.direction(), TransactionDirection::expense);
    EXPECT_EQ(odd.type(), TransactionType::other);
    EXPECT_EQ(odd.date(), std::nullopt);
    EXPECT_EQ(odd.accountId(), std::nullopt);
    EXPECT_TRUE(odd.isActive());
}

// Unlike Transaction, this model passes the direction on without matching it to an enum, so
// unknown text and its capitals survive, and an absent one is "" and not expense.
TEST(TransactionCategory, DirectionIsPlainText)
{
    const TransactionCategory child(QJsonObject{
        {"id", "c2"}, {"name", "午餐"}, {"parent_id", "c1"}, {"direction", "Whatever"}, {"color", "#FF0000"}});
    EXPECT_EQ(child.direction(), "Whatever");
    EXPECT_EQ(child.parentId(), QString("c1"));
    EXPECT_EQ(child.color(), QString("#FF0000"));
    EXPECT_EQ(child.name(), QString::fromUtf8("午餐"));

    const TransactionCategory top;
    EXPECT_EQ(top.direction(), "");
    EXPECT_EQ(top.parentId(), std::nullopt);
    EXPECT_EQ(top.color(), std::nullopt);
    EXPECT_TRUE(top.isActive());
}

// value() hands back the stored JSON value with its own type, so 500 stays a number, whereas id()
// turns 7 into text. The size check shows that the record still holds just the two keys it was
// given.
TEST(PersonRelationAndBudget, FieldsReadByKey)
{
    const PersonRelation relation(QJsonObject{{"id", 7}, {"relation_type", "friend"}});
    EXPECT_EQ(relation.id(), "7");
    EXPECT_EQ(relation.value("relation_type"), QJsonValue("friend"));

    const Budget budget(QJsonObject{{"period", "month"}, {"amount", 500}});
    EXPECT_EQ(budget.value("amount"), QJsonValue(500));
    EXPECT_EQ(budget.toJson().size(), 2);
}

// Separates the getters that flatten a missing field to "" or 0 from those that keep missing apart
// from empty.
TEST(Person, FieldsTheScreensShow)
{
    const Person full(QJsonObject{{"phone", "138"},
                                  {"email", "a@b.c"},
                                  {"wechat", "wx"},
                                  {"address", "北京"},
                                  {"my_relation_type", "同事"},
                                  {"relation_count", "4"},
                                  {"value_score", 80}});
    EXPECT_EQ(full.phone(), "138");
    EXPECT_EQ(full.email(), "a@b.c");
    EXPECT_EQ(full.wechat(), "wx");
    EXPECT_EQ(full.address(), QString::fromUtf8("北京"));
    EXPECT_EQ(full.myRelationType(), QString::fromUtf8("同事"));
    EXPECT_EQ(full.relationCount(), 4.0);
    EXPECT_EQ(full.valueScore(), QString("80"));

    // A number stored as phone is shown as text, and a relation count that isn't a number reads as
    // 0.0.
    const Person odd(
        QJsonObject{{"phone", 138}, {"my_relation_type", QJsonValue()}, {"relation_count", "x"}, {"value_score", ""}});
    EXPECT_EQ(odd.phone(), "138");
    EXPECT_EQ(odd.myRelationType(), "");
    EXPECT_EQ(odd.relationCount(), 0.0);
    // An empty value_score stays an empty string, while null or absent gives nullopt. storedId
    // makes the same distinction for the id, so callers must test the optional and not just
    // whether the text is empty.
    EXPECT_EQ(odd.valueScore(), QString(""));
    EXPECT_EQ(Person(QJsonObject{{"value_score", QJsonValue()}}).valueScore(), std::nullopt);
    EXPECT_EQ(Person(QJsonObject{{"id", ""}}).storedId(), QString(""));
    EXPECT_EQ(Person(QJsonObject{{"id", 3}}).storedId(), QString("3"));
    EXPECT_EQ(Person().storedId(), std::nullopt);
    EXPECT_EQ(Person().valueScore(), std::nullopt);
}

// Comparing addresses, not contents, is what proves the caching: a summary built a second time
// would hold equal text and still fail. The summary also tidies what it takes from the record: "
// 朋友 " is trimmed, the count 2.7 is cut to 2, and the initials of 张三 are its first character.
TEST(Person, ItsSummaryIsKeptWhileItsRecordIsUnchanged)
{
    Person person(QJsonObject{{"id", "p1"}, {"name", "张三"}, {"my_relation_type", " 朋友 "}, {"relation_count", 2.7}});
    const PersonSummary &first = person.summary();
    EXPECT_EQ(first.id, "p1");
    EXPECT_EQ(first.relation, QString::fromUtf8("朋友"));
    EXPECT_EQ(first.initials, QString::fromUtf8("张"));
    EXPECT_EQ(first.relationCount, 2);
    EXPECT_FALSE(first.hasSubtitle);
    // A copy keeps it; a record written since, by either way, is read again.
    const Person copy = person;
    // Copying the person shares the summary already built instead of working it out again.
    EXPECT_EQ(&copy.summary(), &first);
    // Two writes in a row, then a read: the new name must show in the initials, and the company
    // must switch the subtitle on.
    person.set("name", "李四");
    person.set("company", "星河");
    EXPECT_EQ(person.summary().initials, QString::fromUtf8("李"));
    EXPECT_TRUE(person.summary().hasSubtitle);
    // Writing to the original must not reach the summary its copy still holds, so the copy keeps
    // both the old address and the old contents.
    EXPECT_EQ(&copy.summary(), &first);
    EXPECT_FALSE(copy.summary().hasSubtitle);
    // data() gives direct access to the record, so a change made through it has to drop the cached
    // summary just as set() does. Without that, the relation would still read 朋友.
    person.data().insert("my_relation_type", "");
    EXPECT_EQ(person.summary().relation, "");
    // With no name to take a character from, the initials become a question mark.
    EXPECT_EQ(Person().summary().initials, "?");
}

// Covers which of a relation's ends and details can be missing. person_id keeps "" apart from
// null, whereas the related end reads as "" when absent. Only a JSON number counts as a weight: 3
// gives "3" and 2.5 gives "2.5", but the text "3" gives nullopt.
TEST(PersonRelation, EndsKindAndWeight)
{
    const struct {
        QJsonObject record;
        std::optional<QString> personId;
        QString related;
        QString type;
        QString label;
        std::optional<QString> weight;
    } cases[] = {
        {QJsonObject{}, std::nullopt, "", "", "", std::nullopt},
        {QJsonObject{{"person_id", "a"},
                     {"related_person_id", "b"},
                     {"relation_type", "friend"},
                     {"relation_label", "发小"},
                     {"importance", 2.5}},
         QString("a"), "b", "friend", QString::fromUtf8("发小"), QString("2.5")},
        {QJsonObject{{"person_id", ""}, {"related_person_id", 9}, {"importance", "3"}}, QString(""), "9", "", "",
         std::nullopt},
        {QJsonObject{{"person_id", QJsonValue()}, {"importance", 3}}, std::nullopt, "", "", "", QString("3")},
    };
    for (const auto &c : cases) {
        const PersonRelation r(c.record);
        const std::string at = QJsonDocument(c.record).toJson(QJsonDocument::Compact).toStdString();
        EXPECT_EQ(r.personId(), c.personId) << at;
        EXPECT_EQ(r.relatedPersonId(), c.related) << at;
        EXPECT_EQ(r.relationType(), c.type) << at;
        // The expected value comes from the record itself: the stored type is nullopt when the key
        // is absent, while relationType() gives "" for the same record.
        EXPECT_EQ(r.storedRelationType(),
                  c.record.contains("relation_type") ? std::optional<QString>(c.type) : std::nullopt)
            << at;
        EXPECT_EQ(r.relationLabel(), c.label) << at;
        EXPECT_EQ(r.importanceText(), c.weight) << at;
    }
}

// The whole object is compared, so person_id and importance must be present as explicit nulls;
// leaving the keys out would fail. Read back, both nulls give nullopt, which tells a pending
// relation from one with a stored first end.
TEST(PersonRelation, APendingOneStartsFromNoOneAndHasNoWeight)
{
    const PersonRelation r = PersonRelation::pending("pending_1", "p2", "朋友", "");
    EXPECT_EQ(r.toJson(),
              (QJsonObject{{"id", "pending_1"},
                           {"person_id", QJsonValue::Null},
                           {"related_person_id", "p2"},
                           {"relation_type", "朋友"},
                           {"relation_label", ""},
                           {"importance", QJsonValue::Null}}));
    EXPECT_EQ(r.personId(), std::nullopt);
    EXPECT_EQ(r.importanceText(), std::nullopt);
}

// A form field counts as held when its key is in the record, whatever the value, so null, "" and
// an empty list still set the flag. That keeps a field known to be empty apart from one the record
// says nothing about.
TEST(Person, TheFormFieldsItHoldsAndItsContactRows)
{
    using Fields = Person::FormFields;
    // Turns the flags into names so that a failure lists fields instead of bare booleans. A flag
    // that is off yields "", and the pattern "." needs at least one character, so the filter drops
    // those. Names keep the order written here, and expected lists must follow it.
    const auto held = [](const Fields &f) {
        return QStringList{f.company ? "company" : "",
                           f.title ? "title" : "",
                           f.notes ? "notes" : "",
                           f.contacts ? "contacts" : "",
                           f.tags ? "tags" : "",
                           f.valueScore ? "value_score" : "",
                           f.myRelationType ? "my_relation_type" : ""}
            .filter(QRegularExpression("."));
    };
    // The contacts flag is set by the list or by any one of the four legacy fields, even an empty
    // phone, since either shape tells what the contacts are.
    const struct {
        QJsonObject record;
        QStringList fields;
    } cases[] = {
        {{}, {}},
        {{{"id", "p1"}, {"name", "张三"}}, {}},
        {{{"company", QJsonValue::Null}, {"title", ""}, {"notes", "x"}}, {"company", "title", "notes"}},
        {{{"contacts", QJsonArray{}}}, {"contacts"}},
        {{{"phone", ""}}, {"contacts"}},
        {{{"email", "a@b.c"}}, {"contacts"}},
        {{{"wechat", "w"}}, {"contacts"}},
        {{{"address", "a"}}, {"contacts"}},
        {{{"tags", QJsonArray{}}, {"value_score", 0}, {"my_relation_type", "朋友"}},
         {"tags", "value_score", "my_relation_type"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(held(Person(c.record).formFields()), c.fields) << ::testing::PrintToString(c.record);

    // What one record held stays known after another is laid over it.
    Fields known = Person(QJsonObject{{"company", "Moss"}}).formFields();
    // The operator is a union: tags is added and company stays on, although the second record has
    // no company.
    known |= Person(QJsonObject{{"tags", "a"}}).formFields();
    EXPECT_EQ(held(known), (QStringList{"company", "tags"}));

    // The empty email sets the contacts flag but gives no row, so a held field may still have
    // nothing to show.
    EXPECT_EQ(Person(QJsonObject{{"phone", "123"}, {"email", ""}}).contactRows(),
              (QList<ContactEntry>{{"phone", "123"}}));
    EXPECT_TRUE(Person().contactRows().isEmpty());
    // Only the id and name keys are written, so such a person holds none of the form fields.
    EXPECT_EQ(Person::named("p1", "张三").toJson(), (QJsonObject{{"id", "p1"}, {"name", "张三"}}));
}

// Reads a record with mixed spellings and types, then an empty one, then single edge cases.
TEST(Task, DatesChoicesAndPeople)
{
    const Task full(QJsonObject{{"start_date", "2026-03-05"},
                                {"end_date", "2026-03-06T10:00:00+08:00"},
                                {"created_at", "2026-03-01T08:00:00Z"},
                                {"next_reminder_at", "2026-03-05T09:00:00"},
                                {"status", "In_Progress"},
                                {"importance", "IMPORTANT"},
                                {"urgency", "urgent"},
                                {"recurrence_pattern", "Yearly"},
                                {"calendar_type", "lunar"},
                                {"recurrence_interval", "2"},
                                {"lunar_month", 8},
                                {"lunar_day", "x"},
                                {"budget_amount", "12.5"},
                                {"person_id", "p1"},
                                {"person_ids", QJsonArray{"p2", "", 3}}});
    EXPECT_EQ(full.startDate()->date(), QDate(2026, 3, 5));
    EXPECT_EQ(full.endDate()->date(), QDate(2026, 3, 6));
    EXPECT_EQ(full.createdAt()->date(), QDate(2026, 3, 1));
    EXPECT_EQ(full.nextReminderAt(), "2026-03-05T09:00:00");
    // statusText() lowers the case by itself, so "In_Progress" reads as "in_progress" without
    // normalizeEnumFields, which status() would need for the same text.
    EXPECT_EQ(full.statusText(), "in_progress");
    EXPECT_EQ(full.importance(), "important");
    EXPECT_EQ(full.urgency(), "urgent");
    EXPECT_EQ(full.recurrencePattern(), "yearly");
    EXPECT_EQ(full.calendarType(), "lunar");
    // Numeric text gives a number, while the "x" under lunar_day gives nullopt and not 0.
    EXPECT_EQ(full.recurrenceInterval(), 2);
    EXPECT_EQ(full.lunarMonth(), 8);
    EXPECT_EQ(full.lunarDay(), std::nullopt);
    EXPECT_EQ(full.budgetAmount(), 12.5);
    EXPECT_EQ(full.personId(), QString("p1"));
    // When the list is present, person_id is not merged in, so p1 is missing here. Items become
    // text and blanks stay in place, unlike in Transaction, whose list leaves blanks out.
    EXPECT_EQ(full.personIds(), (QStringList{"p2", "", "3"}));
    EXPECT_TRUE(full.isAnniversary());

    const Task empty;
    EXPECT_EQ(empty.startDate(), std::nullopt);
    EXPECT_EQ(empty.nextReminderAt(), "");
    EXPECT_EQ(empty.statusText(), "");
    EXPECT_EQ(empty.recurrenceInterval(), std::nullopt);
    EXPECT_EQ(empty.budgetAmount(), std::nullopt);
    EXPECT_EQ(empty.personIds(), QStringList());
    EXPECT_EQ(empty.reminder(), std::nullopt);
    EXPECT_FALSE(empty.isAnniversary());

    // Without a list, the single person_id stands in as a list of one.
    EXPECT_EQ(Task(QJsonObject{{"person_id", "p1"}}).personIds(), QStringList{"p1"});
    EXPECT_EQ(Task(QJsonObject{{"title", ""}}).storedTitle(), QString(""));
    EXPECT_EQ(Task(QJsonObject{{"title", QJsonValue()}}).storedTitle(), std::nullopt);
    // idText() gives the text "null" for a null or absent id, where id() gives "" for an absent
    // one, so the two can't be swapped.
    EXPECT_EQ(Task(QJsonObject{{"id", QJsonValue()}}).idText(), "null");
    EXPECT_EQ(empty.idText(), "null");
    EXPECT_EQ(full.nextReminder()->time(), QTime(9, 0));
    EXPECT_EQ(LunarConversion(QJsonObject{{"solar_date", "2026-09-25"}}).solarDate(), "2026-09-25");
    EXPECT_EQ(LunarConversion(QJsonObject{}).solarDate(), "");
    // Infinity can be parsed as a number but is no usable budget, so it is refused like unreadable
    // text.
    EXPECT_EQ(Task(QJsonObject{{"budget_amount", "inf"}}).budgetAmount(), std::nullopt);
}

// This check is stricter than the getters: is_recurring has to be the boolean true, although
// isRecurring() also accepts the text "true", and "Lunar" with a capital doesn't count. For
// lunar_month it is enough that the value isn't null, so even 0 makes the task an anniversary.
TEST(Task, AnniversaryReadsExactValues)
{
    const struct {
        QJsonObject record;
        bool anniversary;
    } cases[] = {
        {QJsonObject{{"is_recurring", true}}, true},         {QJsonObject{{"is_recurring", "true"}}, false},
        {QJsonObject{{"calendar_type", "lunar"}}, true},     {QJsonObject{{"calendar_type", "Lunar"}}, false},
        {QJsonObject{{"lunar_month", QJsonValue()}}, false}, {QJsonObject{{"lunar_month", 0}}, true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Task(c.record).isAnniversary(), c.anniversary)
            << QJsonDocument(c.record).toJson(QJsonDocument::Compact).toStdString();
}

// A reminder is passed on nearly as stored. A missing type becomes "", an empty time stays apart
// from a missing one, and a number such as 930 is kept as the text "930" without being read as a
// clock time.
TEST(Task, ReminderAsStored)
{
    const struct {
        QJsonValue reminder;
        QString type;
        std::optional<QString> time;
        std::optional<int> value;
    } cases[] = {
        {QJsonObject{{"type", "time"}, {"time", "08:30"}}, "time", QString("08:30"), std::nullopt},
        {QJsonObject{{"type", "before"}, {"time", ""}, {"value", "5"}}, "before", QString(""), 5},
        {QJsonObject{{"time", 930}, {"value", QJsonValue()}}, "", QString("930"), std::nullopt},
    };
    for (const auto &c : cases) {
        const std::optional<TaskReminder> r = Task(QJsonObject{{"reminder", c.reminder}}).reminder();
        // ASSERT ends the test here, because the lines below dereference the optional.
        ASSERT_TRUE(r);
        EXPECT_EQ(r->type, c.type);
        EXPECT_EQ(r->time, c.time);
        EXPECT_EQ(r->value, c.value);
    }
    // A reminder that isn't an object gives none at all, even if its text is a valid type name.
    EXPECT_EQ(Task(QJsonObject{{"reminder", "time"}}).reminder(), std::nullopt);
}

// Cents are rounded, not cut: 12.345 gives 1235. An amount of 1e308 is still readable but has no
// cents, as the result would not fit a qint64. The day is the one written: 01:00 at +08:00 is
// still 4 March in UTC, yet 5 March is expected. For people, the list wins over person_id and
// loses its blanks, and the text "null" names nobody.
TEST(Transaction, AmountDayPeopleAndTags)
{
    const struct {
        QJsonObject record;
        double amount;
        std::optional<qint64> cents;
        std::optional<QDate> day;
        QStringList people;
        QStringList tags;
    } cases[] = {
        {QJsonObject{}, 0.0, 0, std::nullopt, {}, {}},
        {QJsonObject{{"amount", 12.345},
                     {"date", "2026-03-05T01:00:00+08:00"},
                     {"person_ids", QJsonArray{"a", "", "b"}},
                     {"person_id", "c"},
                     {"tags", QJsonArray{"x", 1}}},
         12.345,
         1235,
         QDate(2026, 3, 5),
         {"a", "b"},
         {"x", "1"}},
        {QJsonObject{{"amount", "8"}, {"person_id", "c"}, {"tags", " 餐饮，旅行;; "}},
         8.0,
         800,
         std::nullopt,
         {"c"},
         {QString::fromUtf8("餐饮"), QString::fromUtf8("旅行"), "", ""}},
        {QJsonObject{{"amount", "x"}, {"person_id", "null"}, {"tags", 5}, {"date", "bad"}},
         0.0,
         0,
         std::nullopt,
         {},
         {}},
        {QJsonObject{{"amount", 1e308}, {"person_ids", QJsonArray{}}, {"person_id", QJsonValue()}},
         1e308,
         std::nullopt,
         std::nullopt,
         {},
         {}},
    };
    // Tags given as text are split at the full-width comma and at semicolons, then trimmed. Blank
    // pieces stay, so " 餐饮，旅行;; " gives four tags, the last two empty; parseTagText, in contrast,
    // drops blanks. A bare number gives no tags.
    for (const auto &c : cases) {
        const Transaction t(c.record);
        const std::string at = QJsonDocument(c.record).toJson(QJsonDocument::Compact).toStdString();
        EXPECT_EQ(t.amount(), c.amount) << at;
        EXPECT_EQ(t.amountCents(), c.cents) << at;
        EXPECT_EQ(t.day(), c.day) << at;
        EXPECT_EQ(t.personIds(), c.people) << at;
        EXPECT_EQ(t.tags(), c.tags) << at;
    }
    const Transaction full(QJsonObject{
        {"category_id", 3}, {"category", "餐饮"}, {"created_at", "2026-03-01T08:00:00Z"}, {"person_id", "c"}});
    EXPECT_EQ(full.categoryId(), QString("3"));
    EXPECT_EQ(full.category(), QString::fromUtf8("餐饮"));
    EXPECT_EQ(full.createdAt()->date(), QDate(2026, 3, 1));
    EXPECT_EQ(full.personId(), QString("c"));
    // An empty category id counts as none, so callers need only one check for an uncategorised
    // transaction.
    EXPECT_EQ(Transaction(QJsonObject{{"category_id", ""}}).categoryId(), std::nullopt);
}

TEST(LunarConversion, AReplyThatIsNotAnObjectHoldsNone)
{
    // Here nullopt means that the reply gave no conversion, while "" means a conversion without a
    // date.
    struct Case {
        QJsonValue reply;
        std::optional<QString> solarDate;
    };
    // An object inside an array is not unwrapped, and a bare date string is not accepted as a
    // shortcut.
    const Case cases[] = {
        {QJsonObject{{"solar_date", "2026-09-25"}}, QString("2026-09-25")},
        {QJsonObject{}, QString("")},
        {QJsonArray{QJsonObject{{"solar_date", "2026-09-25"}}}, std::nullopt},
        {QJsonValue("2026-09-25"), std::nullopt},
        {QJsonValue(), std::nullopt},
    };
    for (const Case &c : cases) {
        const std::optional<LunarConversion> read = LunarConversion::fromReply(c.reply);
        // The optional is tested before solarDate() is read. For the message, the reply is wrapped
        // in an object because a QJsonDocument can hold only an object or an array at its top.
        EXPECT_EQ(read ? std::optional<QString>(read->solarDate()) : std::nullopt, c.solarDate)
            << QJsonDocument(QJsonObject{{"reply", c.reply}}).toJson(QJsonDocument::Compact).toStdString();
    }
}

TEST(Account, InitialDayAsWritten)
{
    // 23:30 at -05:00 is already 1 February in UTC, so converting before taking the day would move
    // the account's start into the next month.
    EXPECT_EQ(Account(QJsonObject{{"initial_date", "2026-01-31T23:30:00-05:00"}}).initialDay(), QDate(2026, 1, 31));
    EXPECT_EQ(Account().initialDay(), std::nullopt);
}

// An empty id counts as absent for a user, and a null name gives nullopt, so a caller can choose
// what to show instead. The other missing texts read as "".
TEST(User, GettersAndDefaults)
{
    const User full(QJsonObject{{"id", 5},
                                {"username", "amy"},
                                {"name", "艾米"},
                                {"phone", "138"},
                                {"avatar", "a.png"},
                                {"nickname", "小艾"},
                                {"bio", 7}});
    EXPECT_EQ(full.id(), QString("5"));
    EXPECT_EQ(full.username(), "amy");
    EXPECT_EQ(full.name(), QString::fromUtf8("艾米"));
    EXPECT_EQ(full.phone(), "138");
    EXPECT_EQ(full.avatar(), "a.png");
    EXPECT_EQ(full.nickname(), QString::fromUtf8("小艾"));
    EXPECT_EQ(full.bio(), "7");

    const User empty(QJsonObject{{"id", ""}, {"name", QJsonValue()}});
    EXPECT_EQ(empty.id(), std::nullopt);
    EXPECT_EQ(empty.username(), "");
    EXPECT_EQ(empty.name(), std::nullopt);
    EXPECT_EQ(empty.phone(), "");
    EXPECT_EQ(empty.avatar(), "");
}

// Only avatar and nickname move across; the username and bio of the fetched record are ignored.
// The raw JSON values are copied, so null stays null and the number 7 is not turned into text.
TEST(User, TakesTheAvatarAndNicknameOfAFetchedRecordAndKeepsTheRest)
{
    const QJsonObject handed{{"id", 5}, {"username", "amy"}, {"avatar", "/old"}, {"nickname", "旧"}, {"bio", "b"}};
    const struct {
        QJsonObject fetched;
        QJsonObject after;
    } cases[] = {
        {QJsonObject{{"avatar", "/new"}, {"nickname", "新"}, {"username", "other"}, {"bio", "x"}},
         QJsonObject{{"id", 5}, {"username", "amy"}, {"avatar", "/new"}, {"nickname", "新"}, {"bio", "b"}}},
        {QJsonObject{{"avatar", QJsonValue()}, {"nickname", 7}},
         QJsonObject{{"id", 5}, {"username", "amy"}, {"avatar", QJsonValue()}, {"nickname", 7}, {"bio", "b"}}},
        // A field the fetched record lacks goes here too.
        {QJsonObject{{"avatar", "/new"}},
         QJsonObject{{"id", 5}, {"username", "amy"}, {"avatar", "/new"}, {"bio", "b"}}},
        {QJsonObject{}, QJsonObject{{"id", 5}, {"username", "amy"}, {"bio", "b"}}},
    };
    for (const auto &c : cases) {
        // takeAvatarOf changes the user in place, so each case starts from a fresh one.
        User user(handed);
        user.takeAvatarOf(User(c.fetched));
        EXPECT_EQ(user.toJson(), c.after) << QJsonDocument(c.fetched).toJson(QJsonDocument::Compact).toStdString();
    }
}

// The login and creation times are handed out as stored text, not as dates. A null type reads as
// "Unknown", and ownId() keeps an empty id apart from an absent one, which User's id() does not.
TEST(Device, GettersAndDefaults)
{
    const Device full(QJsonObject{{"id", 7},
                                  {"device_name", "dev-box"},
                                  {"device_type", "linux"},
                                  {"last_login_at", "2026-03-01T08:00:00Z"},
                                  {"created_at", "2026-01-01"}});
    EXPECT_EQ(full.id(), "7");
    EXPECT_EQ(full.ownId(), QString("7"));
    EXPECT_EQ(full.name(), "dev-box");
    EXPECT_EQ(full.type(), "linux");
    EXPECT_EQ(full.lastLoginAt(), "2026-03-01T08:00:00Z");
    EXPECT_EQ(full.createdAt(), "2026-01-01");

    const Device empty(QJsonObject{{"device_type", QJsonValue()}, {"id", ""}});
    EXPECT_EQ(empty.id(), "");
    EXPECT_EQ(empty.ownId(), QString(""));
    EXPECT_EQ(empty.type(), "Unknown");
    EXPECT_EQ(Device().ownId(), std::nullopt);
}

// A draft is stricter than a stored Transaction, which reads the text "8" as an amount. Absent or
// null fields are fine and give nullopt or "", but a value of the wrong kind makes fromReply
// throw.
TEST(TransactionDraft, ReadsWhatTheReplyStates)
{
    const TransactionDraft full = TransactionDraft::fromReply(QJsonObject{{"direction", "income"},
                                                                          {"category_id", 3},
                                                                          {"account_id", ""},
                                                                          {"amount", 12.5},
                                                                          {"person_ids", QJsonArray{"a", ""}},
                                                                          {"date", "2026-03-05T23:00:00-05:00"},
                                                                          {"note", "午饭"}});
    EXPECT_EQ(full.direction(), QString("income"));
    EXPECT_EQ(full.categoryId(), QString("3"));
    // An empty account id is passed on as it is, while blank entries in person_ids are dropped.
    EXPECT_EQ(full.accountId(), QString(""));
    EXPECT_EQ(full.amount(), 12.5);
    EXPECT_EQ(full.personIds(), QStringList{"a"});
    // The date is taken as written; in UTC this moment already falls on 6 March.
    EXPECT_EQ(full.day(), QDate(2026, 3, 5));
    EXPECT_EQ(full.note(), QString::fromUtf8("午饭"));

    const TransactionDraft empty = TransactionDraft::fromReply(QJsonObject{{"amount", QJsonValue()}, {"date", ""}});
    EXPECT_EQ(empty.direction(), std::nullopt);
    EXPECT_EQ(empty.amount(), std::nullopt);
    EXPECT_EQ(empty.day(), std::nullopt);
    EXPECT_EQ(empty.note(), "");

    // Both throws come from fromReply itself, so a caller that holds a draft can read its getters
    // without expecting a FormatError for these two fields.
    EXPECT_THROW(TransactionDraft::fromReply(QJsonObject{{"amount", "12"}}), FormatError);
    EXPECT_THROW(TransactionDraft::fromReply(QJsonObject{{"person_ids", "a"}}), FormatError);
}
