#include "models/account.h"
#include "models/budget.h"
#include "models/person.h"
#include "models/person_relation.h"
#include "models/record_text.h"
#include "models/task.h"
#include "models/transaction.h"
#include "models/transaction_category.h"
#include "utils/json/json_value.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <QJsonArray>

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
        EXPECT_EQ(Task(c.record).status(), c.raw) << jsonTextForm(c.record["status"]).toStdString();
        EXPECT_EQ(Task(normalizeEnumFields(c.record)).status(), c.normalised)
            << jsonTextForm(c.record["status"]).toStdString();
    }
}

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
    EXPECT_EQ(person.createdAt(), QDateTime(QDate(2024, 3, 5), QTime(10, 30), Qt::UTC));
    EXPECT_EQ(person.lastContactDate(), std::nullopt);
    EXPECT_EQ(person.introducedBy(), QString("p0"));

    const Person bare(QJsonObject{{"contacts", "138"}, {"is_active", "maybe"}, {"introduced_by", ""}});
    EXPECT_TRUE(bare.contacts().isEmpty());
    EXPECT_TRUE(bare.isActive());  // unreadable reads as active
    EXPECT_TRUE(Person().isActive());
    EXPECT_EQ(bare.introducedBy(), std::nullopt);
}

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

    const Account account(QJsonObject{
        {"id", "a1"}, {"name", "钱包"}, {"person_id", "p1"}, {"icon", "wallet"}, {"initial_date", "2024-01-01"}});
    EXPECT_EQ(account.id(), "a1");
    EXPECT_EQ(account.name(), QString::fromUtf8("钱包"));
    EXPECT_TRUE(account.isActive());
    EXPECT_EQ(account.personId(), QString("p1"));
    EXPECT_EQ(account.icon(), QString("wallet"));
    EXPECT_EQ(account.initialDate(), QDateTime(QDate(2024, 1, 1), QTime(0, 0)));
}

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

    const Transaction odd(QJsonObject{{"direction", "Income"}, {"type", "lunch"}, {"date", "soon"}});
    EXPECT_EQ(odd.direction(), TransactionDirection::expense);
    EXPECT_EQ(odd.type(), TransactionType::other);
    EXPECT_EQ(odd.date(), std::nullopt);
    EXPECT_EQ(odd.accountId(), std::nullopt);
    EXPECT_TRUE(odd.isActive());
}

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

TEST(PersonRelationAndBudget, FieldsReadByKey)
{
    const PersonRelation relation(QJsonObject{{"id", 7}, {"relation_type", "friend"}});
    EXPECT_EQ(relation.id(), "7");
    EXPECT_EQ(relation["relation_type"], QJsonValue("friend"));

    const Budget budget(QJsonObject{{"period", "month"}, {"amount", 500}});
    EXPECT_EQ(budget["amount"], QJsonValue(500));
    EXPECT_EQ(budget.toJson().size(), 2);
}
