/*
 * Feeds server-style JSON replies of many shapes to the models for statistics, account statements
 * and transaction drafts. The first two turn amounts into cents, where an absent or unreadable
 * figure is 0 and one too large for 64 bits is none. They differ on the reply itself: a summary
 * comes from a factory that can refuse it, a statement is built straight from an object. The draft
 * test looks at one flag, which tells who read the line.
 */
#include "models/account_statement.h"
#include "models/transaction_draft.h"
#include "models/transaction_stats_summary.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

namespace {

using Cents = std::optional<qint64>;

}  // namespace

// Text that holds a number counts like the number, so "10.5" gives 1050. The text "x", null, a
// boolean, a list or an object gives 0.
TEST(TransactionStatsSummary, FiguresInCentsFromEachReplyShape)
{
    const struct {
        const char *name;
        QJsonObject reply;
        // None marks a figure beyond 64 bits of cents, never one that the reply leaves out, which
        // is 0.
        Cents income, expense, balance;
        // True only where total_income is a JSON number. A plain 0 counts as stated, but the text
        // "10.5" does not, although its cents are still read.
        bool statesIncome;
    } cases[] = {
        {"well formed", {{"total_income", 10.5}, {"total_expense", 4.25}, {"balance", 6.25}}, 1050, 425, 625, true},
        {"no fields", {}, 0, 0, 0, false},
        {"null fields",
         {{"total_income", QJsonValue::Null}, {"total_expense", QJsonValue::Null}, {"balance", QJsonValue::Null}},
         0,
         0,
         0,
         false},
        {"numbers as text", {{"total_income", "10.5"}, {"total_expense", "4"}, {"balance", "x"}}, 1050, 400, 0, false},
        {"wrong types",
         {{"total_income", true}, {"total_expense", QJsonArray{1}}, {"balance", QJsonObject{}}},
         0,
         0,
         0,
         false},
        {"too large to hold",
         {{"total_income", 0}, {"total_expense", 1e308}, {"balance", -1e20}},
         0,
         std::nullopt,
         std::nullopt,
         true},
    };
    for (const auto &c : cases) {
        const std::optional<TransactionStatsSummary> summary = TransactionStatsSummary::fromReply(c.reply);
        // An assert, because the checks below dereference the summary.
        ASSERT_TRUE(summary) << c.name;
        EXPECT_EQ(summary->incomeCents(), c.income) << c.name;
        EXPECT_EQ(summary->expenseCents(), c.expense) << c.name;
        EXPECT_EQ(summary->balanceCents(), c.balance) << c.name;
        EXPECT_EQ(summary->statesIncome(), c.statesIncome) << c.name;
    }
    // A reply that is not an object gives no summary at all, unlike an empty object, which gives
    // one with zeros.
    for (const QJsonValue &notAnObject : {QJsonValue(QJsonArray{}), QJsonValue("x"), QJsonValue(), QJsonValue(3)})
        EXPECT_FALSE(TransactionStatsSummary::fromReply(notAnObject)) << ::testing::PrintToString(notAnObject);
}

TEST(AccountStatement, FiguresInCentsAndEntriesFromEachReplyShape)
{
    // One entry has a numeric id and amount, the other has both as text. The list must come back
    // unchanged, without the conversion the balances go through.
    const QJsonArray entries{QJsonObject{{"id", 7}, {"amount", 1}}, QJsonObject{{"id", "e2"}, {"amount", "2"}}};
    const struct {
        const char *name;
        QJsonObject reply;
        Cents start, income, expense, end;
        QJsonArray entries;
    } cases[] = {
        {"well formed",
         {{"period_start_balance", 100},
          {"total_income", 50},
          {"total_expense", 20.5},
          {"period_end_balance", 129.5},
          {"entries", entries}},
         10000,
         5000,
         2050,
         12950,
         entries},
        {"no fields", {}, 0, 0, 0, 0, {}},
        {"null fields", {{"period_start_balance", QJsonValue::Null}, {"entries", QJsonValue::Null}}, 0, 0, 0, 0, {}},
        {"numbers as text",
         {{"period_start_balance", "1.5"}, {"total_income", "2"}, {"total_expense", ""}, {"period_end_balance", "-3"}},
         150,
         200,
         0,
         -300,
         {}},
        {"wrong types",
         {{"period_start_balance", true}, {"total_income", QJsonObject{}}, {"entries", QJsonObject{{"0", 1}}}},
         0,
         0,
         0,
         0,
         {}},
        {"entries as text", {{"entries", "[]"}}, 0, 0, 0, 0, {}},
        {"too large to hold",
         {{"period_start_balance", 1e20}, {"period_end_balance", -1e308}},
         std::nullopt,
         0,
         0,
         std::nullopt,
         {}},
    };
    // Every row expects a usable statement: entries that are null, text or an object read as an
    // empty list, and a balance of 1e20 is none without affecting the other figures.
    for (const auto &c : cases) {
        const AccountStatement statement(c.reply);
        EXPECT_EQ(statement.startBalanceCents(), c.start) << c.name;
        EXPECT_EQ(statement.incomeCents(), c.income) << c.name;
        EXPECT_EQ(statement.expenseCents(), c.expense) << c.name;
        EXPECT_EQ(statement.endBalanceCents(), c.end) << c.name;
        EXPECT_EQ(statement.entries(), c.entries) << c.name;
    }
}

// The match is exact in case and spacing, so "AI" and " ai" do not count, nor do values of another
// type such as 1 or true.
TEST(TransactionDraft, TheModelReadTheLineOnlyWhenTheSourceSaysAi)
{
    const struct {
        QJsonValue source;
        bool byModel;
    } cases[] = {
        {"ai", true},
        {"rules", false},
        {"AI", false},
        {" ai", false},
        {QJsonValue::Undefined, false},
        {QJsonValue::Null, false},
        {1, false},
        {true, false},
    };
    for (const auto &c : cases) {
        QJsonObject reply{{"amount", 12}};
        // The undefined row leaves the key out, so absence is tested apart from null.
        if (!c.source.isUndefined())
            reply.insert("source", c.source);
        EXPECT_EQ(TransactionDraft::fromReply(reply).readByModel(), c.byModel) << ::testing::PrintToString(c.source);
    }
}
