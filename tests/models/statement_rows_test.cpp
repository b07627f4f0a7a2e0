/*
 * Checks how the JSON entries of an account statement become display rows, and how a search
 * narrows them. One rule decides whether money came in, and rowOf uses its answer to choose the
 * income or the expense column. AccountStatement joins the two steps: it holds the entries, and
 * rows() gives the rows of those that match the search. The tests build entries with only the
 * fields they need, which also covers absent and null fields.
 */
#include "models/account_statement.h"
#include "models/statement_rows.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

TEST(StatementRows, InflowRule)
{
    // A boolean is_inflow outranks direction, even where the two disagree. Without it only income
    // counts as inflow, so a bare transfer is an outflow; a null is_inflow counts as absent.
    const struct {
        QJsonObject entry;
        bool inflow;
    } cases[] = {
        {{{"direction", "income"}}, true},
        {{{"direction", "expense"}}, false},
        {{{"direction", "expense"}, {"is_inflow", true}}, true},
        {{{"direction", "income"}, {"is_inflow", false}}, false},
        {{{"direction", "transfer"}, {"is_inflow", true}}, true},
        {{{"direction", "transfer"}}, false},
        {{{"direction", "transfer"}, {"is_inflow", QJsonValue::Null}}, false},
    };
    for (const auto &c : cases) {
        const std::string shown = QJsonDocument(c.entry).toJson().toStdString();
        EXPECT_EQ(statement::isInflow(c.entry), c.inflow) << shown;
        // A row puts the amount in the column the same rule names.
        QJsonObject entry = c.entry;
        // The amount is the same in every case, so only the column it lands in can differ.
        entry.insert("amount", 5);
        const StatementRow row = statement::rowOf(entry);
        const QString amount = QStringLiteral("5.00");
        // QString() compares equal to an empty string, so the unused column may be null or empty.
        EXPECT_EQ(row.income, c.inflow ? amount : QString()) << shown;
        EXPECT_EQ(row.expense, c.inflow ? QString() : amount) << shown;
    }
}

TEST(StatementRows, TextsOfARow)
{
    // The time is cut from the date, 1234.5 gains a thousands comma and a second decimal, and
    // is_inflow puts this transfer under income. The null description gives an empty summary.
    StatementRow r = statement::rowOf({{"date", "2024-03-05T14:00:00"},
                                       {"direction", "transfer"},
                                       {"amount", 1234.5},
                                       {"running_balance", -20},
                                       {"counterpart_account_name", "现金"},
                                       {"is_inflow", true},
                                       {"description", QJsonValue::Null}});
    EXPECT_EQ(r.date, "2024-03-05");
    EXPECT_EQ(r.item, QStringLiteral("转账·现金"));
    EXPECT_EQ(r.summary, "");
    EXPECT_EQ(r.income, "1,234.50");
    EXPECT_EQ(r.expense, "");
    EXPECT_EQ(r.balance, "-20.00");

    // Without a counterpart name the item is the bare word, with no dangling dot. Without
    // is_inflow the amount moves to the expense column.
    r = statement::rowOf({{"date", "2024-03-06"}, {"direction", "transfer"}, {"amount", 5}, {"running_balance", 1}});
    EXPECT_EQ(r.item, QStringLiteral("转账"));
    EXPECT_EQ(r.expense, "5.00");
    r = statement::rowOf({{"date", "2024-03-06"},
                          {"direction", "expense"},
                          {"amount", 5},
                          {"running_balance", 1},
                          {"category_name", QJsonValue::Null},
                          {"description", "午饭"}});
    EXPECT_EQ(r.item, "");
    EXPECT_EQ(r.summary, QStringLiteral("午饭"));
    // A zoned date keeps the day as written, as every money screen reads it.
    r = statement::rowOf({{"date", "2024-03-06T23:30:00-05:00"}, {"direction", "expense"}, {"amount", 5}});
    EXPECT_EQ(r.date, "2024-03-06");
}

TEST(StatementRows, SearchLowerCasesBothSidesAndKeepsOrder)
{
    // Matches may come from the category or the description. The fields are not joined with a
    // blank: if they were, the first entry would match the search for " " too and the count would
    // be 3, not 2.
    const QJsonArray entries{QJsonObject{{"category_name", "Food"}, {"description", "lunch"}},
                             QJsonObject{{"category_name", QJsonValue::Null}, {"description", "BUS ride"}},
                             QJsonObject{{"category_name", "Book"}, {"description", QJsonValue::Null}},
                             QJsonObject{{"category_name", "x"}, {"description", "bus stop"}}};
    EXPECT_EQ(statement::filterEntries(entries, "").size(), 4);
    const QJsonArray bus = statement::filterEntries(entries, "BUS");
    ASSERT_EQ(bus.size(), 2);
    EXPECT_EQ(bus.at(0).toObject().value("description").toString(), "BUS ride");
    EXPECT_EQ(bus.at(1).toObject().value("description").toString(), "bus stop");
    // One blank keeps entries that hold a blank.
    EXPECT_EQ(statement::filterEntries(entries, " ").size(), 2);
    EXPECT_TRUE(statement::filterEntries(entries, "nothing").isEmpty());
}

TEST(StatementRows, AStatementShowsTheRowsOfItsMatchingEntries)
{
    const AccountStatement statement(QJsonObject{
        {"entries",
         QJsonArray{QJsonObject{{"category_name", "Food"}, {"description", "lunch"}, {"date", "2024-03-01"}},
                    QJsonObject{{"category_name", "Bus"}, {"description", "ride"}, {"date", "2024-03-02"}},
                    QJsonObject{{"description", "bus stop"}, {"date", "2024-03-03"}}}}});
    // Dates differ between the entries, so they are enough to tell which rows came out and in what
    // order.
    const auto dates = [](const QList<StatementRow> &rows) {
        QStringList out;
        for (const StatementRow &row : rows)
            out.append(row.date);
        return out;
    };
    EXPECT_EQ(dates(statement.rows("")), QStringList({"2024-03-01", "2024-03-02", "2024-03-03"}));
    // The second entry matches by its category and the third by its description, though that one
    // has no category at all.
    EXPECT_EQ(dates(statement.rows("BUS")), QStringList({"2024-03-02", "2024-03-03"}));
    EXPECT_TRUE(statement.rows("nothing").isEmpty());
    EXPECT_TRUE(AccountStatement().rows("").isEmpty());
}
