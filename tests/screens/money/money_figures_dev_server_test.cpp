// The money figures of the development server against the app's own: the
// statement's rows and totals, the summary, the balance and the money tab's
// sums agree to the cent.
#include "config/server_config.h"
#include "models/account.h"
#include "models/account_statement.h"
#include "models/money_amount.h"
#include "models/statement_rows.h"
#include "models/transaction_stats_summary.h"
#include "screens/money/transaction_screen.h"
#include "services/api_client.h"
#include "services/app_services.h"
#include "services/http_client.h"
#include "services/transaction_service.h"

#include "support/async_test.h"
#include "support/qt_printers.h"
#include "support/test_context.h"
#include "support/test_session.h"

#include "dev_server.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

namespace {

// Both ends are inclusive. 2024 is a leap year, so the month has 29 days and day offsets 0 to 28
// stay inside it.
const QDate kFirstDay(2024, 2, 1);
const QDate kLastDay(2024, 2, 29);

// Not a ScreenFixture: no screen is shown, the figures come from the development server.
class MoneyFiguresDevServer : public testing::Test {
protected:
    // The members are built before this body runs, so the server can be started here and the app
    // pointed at it before a test sends anything. It throws instead of asserting, so a test does
    // not run against an address that was never set.
    MoneyFiguresDevServer()
    {
        if (dev.start() == 0 || !ServerConfig::setBaseUrl(dev.baseUrl()))
            throw std::runtime_error("dev server did not start");
    }
    // The session is reached through a global accessor and outlives the fixture, so the last
    // user's token must not reach the next test.
    ~MoneyFiguresDevServer() override { test::session().clear(); }

    // Replaces token and user id together, so one test can go through several users. A new user
    // starts without bookings or accounts, which keeps one case's figures out of the next.
    void signIn(const QString &name)
    {
        const QString userId = dev.addUser(name, "secret123");
        token = dev.tokenFor(userId);
        test::session().setToken(token);
        test::session().setUserId(userId);
    }

    TransactionService &service() { return ctx.services().transactions(); }

    // Returns the new account's id from the reply, or an empty string if the reply has none.
    QString account(double initialBalance)
    {
        return test::await(service().createAccount("钱包", "cash", initialBalance)).toObject().value("id").toString();
    }

    // Books at noon on the day that lies dayOffset days after the first. Noon keeps the booking
    // well away from both ends of the day, and different offsets give the bookings a clear order
    // by date.
    void book(const QString &direction, double amount, int dayOffset, const QString &accountId)
    {
        TransactionFields f;
        f.amount = amount;
        f.direction = direction;
        f.type = "daily";
        f.date = QDateTime(kFirstDay.addDays(dayOffset), QTime(12, 0));
        f.accountId = accountId;
        test::await(service().createTransaction(f));
    }

    // The money tab's sums over the month, from the transactions it lists
    // (every page of the month, as its store reads them).
    TransactionScreen::Summary moneyTab()
    {
        // The range ends at the last moment of the 29th, so a booking at noon that day still
        // counts.
        const TransactionScreen::Range range{kFirstDay.startOfDay(), kLastDay.endOfDay()};
        TransactionQuery month;
        month.startDate = kFirstDay;
        month.endDate = kLastDay;
        const TransactionList listed = test::await(service().fetchAllTransactions(month));
        return TransactionScreen::summarize(listed.transactions, range);
    }

    // A reply's text as sent: its figures are read from it as written, not
    // through a double.
    QByteArray replyText(const QString &path)
    {
        // Sent straight through HttpClient with the stored token, past the services that would
        // parse the body. A wrong status is only recorded, since ASSERT cannot be used in a
        // function that returns a value, and the body is returned all the same.
        const HttpResponse reply =
            test::await(HttpClient::send("GET", ApiClient::url(path), ApiClient::headersFor(token)));
        EXPECT_EQ(reply.status, 200) << path.toStdString();
        return reply.body;
    }

    TestContext ctx;
    DevServer dev;
    QString token;
};

// Every figure of `key` in a reply's text, in order, as written.
std::string figures(const QByteArray &text, const QString &key)
{
    QStringList out;
    // The opening quote belongs to the pattern, so "balance" does not match inside
    // "running_balance". The number must follow the colon at once: a quoted figure, a null or a
    // space after the colon gives no match.
    const QRegularExpression pattern(QStringLiteral("\"%1\":(-?[0-9.]+)").arg(key));
    for (auto it = pattern.globalMatch(QString::fromUtf8(text)); it.hasNext();)
        out.append(it.next().captured(1));
    return out.join(QLatin1Char(' ')).toStdString();
}

}  // namespace

TEST_F(MoneyFiguresDevServer, EveryFigureAgreesToTheCent)
{
    // Each amount is rounded to the cent before it is summed. For the expenses: 10.00 - 1.01 =
    // 8.99, then - 0.29 = 8.70, then - 10.08 = -1.38, in total 101 + 29 + 1008 = 1138 cents. In
    // the last case 3 * 101 + 29 + 268 = 600. The doubles for 1.005 and 2.675 lie just under the
    // half cent, so rounding them naively would lose a cent.
    const struct {
        const char *name;
        const char *direction;
        QList<double> amounts;
        QStringList balances;  // the statement's 余额 column
        qint64 totalCents;
    } cases[] = {
        {"expenses", "expense", {1.005, 0.285, 10.075}, {"8.99", "8.70", "-1.38"}, 1138},
        {"incomes", "income", {1.005, 0.285, 10.075}, {"11.01", "11.30", "21.38"}, 1138},
        {"one amount thrice",
         "expense",
         {1.005, 1.005, 1.005, 0.285, 2.675},
         {"8.99", "7.98", "6.97", "6.68", "4.00"},
         600},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A user of its own for each case, which is why exactly one account is expected further
        // down.
        signIn(QStringLiteral("user%1").arg(++n));
        const bool income = QLatin1String(c.direction) == QLatin1String("income");
        const QString wallet = account(10.00);
        for (qsizetype i = 0; i < c.amounts.size(); ++i)
            book(c.direction, c.amounts[i], int(i), wallet);

        const std::optional<QJsonObject> reply =
            test::await(service().getAccountStatement(wallet, kFirstDay, kLastDay));
        ASSERT_TRUE(reply);
        const AccountStatement statement(*reply);
        QStringList balances;
        std::optional<qint64> previous = statement.startBalanceCents();
        EXPECT_EQ(previous, 1000);
        for (const QJsonValue &entry : statement.entries()) {
            const QJsonObject row = entry.toObject();
            // Works in whole cents from the balance in the row before, e.g. 1000 - 101 = 899.
            CentsSum expected(previous);
            if (income)
                expected += centsOf(row.value("amount"));
            else
                expected -= centsOf(row.value("amount"));
            // Goes on from the balance the server sent, not the expected one, so a wrong row is
            // reported where it occurs. After the loop it holds the last row's balance, which the
            // statement's end and the account must equal.
            previous = centsOf(row.value("running_balance"));
            EXPECT_EQ(previous, expected.value()) << "previous 余额 ∓ amount = 余额";
            balances.append(statement::rowOf(row).balance);
        }
        EXPECT_EQ(balances.join(' ').toStdString(), c.balances.join(' ').toStdString());
        EXPECT_EQ(income ? statement.incomeCents() : statement.expenseCents(), c.totalCents);
        EXPECT_EQ(statement.endBalanceCents(), previous);

        const auto summary = TransactionStatsSummary::fromReply(test::await(service().getSummary(kFirstDay, kLastDay)));
        ASSERT_TRUE(summary);
        EXPECT_EQ(income ? summary->incomeCents() : summary->expenseCents(), c.totalCents);

        const TransactionScreen::Summary tab = moneyTab();
        EXPECT_EQ(income ? tab.incomeCents : tab.expenseCents, c.totalCents);
        const QList<Account> accounts = test::await(service().fetchAccounts()).accounts;
        // Stops here on any other count, because the next line indexes the list.
        ASSERT_EQ(accounts.size(), 1);
        EXPECT_EQ(accounts[0].knownBalanceCents(), previous);
    }
}

// A month of more bookings than a page: the tab's sums are the server's.
TEST_F(MoneyFiguresDevServer, ABusyMonthSumsAsTheServerDoes)
{
    signIn(QStringLiteral("busy"));
    const QString wallet = account(0);
    // Gives 41 incomes and 164 expenses of 1.01 to 7.01, spread over the first 28 days.
    for (int i = 0; i < 205; ++i)
        book(i % 5 == 0 ? "income" : "expense", 1.01 + i % 7, i % 28, wallet);
    const auto summary = TransactionStatsSummary::fromReply(test::await(service().getSummary(kFirstDay, kLastDay)));
    ASSERT_TRUE(summary);
    const TransactionScreen::Summary tab = moneyTab();
    EXPECT_EQ(tab.incomeCents, summary->incomeCents());
    EXPECT_EQ(tab.expenseCents, summary->expenseCents());
    EXPECT_EQ(tab.transferCount, 0);
}

TEST_F(MoneyFiguresDevServer, ABalancePastTwoToTheFiftyThreeKeepsItsCents)
{
    signIn("rich");
    const QString wallet = account(0);
    // Near 5e16 neighbouring doubles are 8 apart, so a balance that passed through a double could
    // not keep its cents.
    book("income", 5e16, 0, wallet);
    // Rounds to 100000002.67, and 50000000000000000.00 - 100000002.67 gives the balance below.
    book("expense", 100000002.665, 1, wallet);
    const std::string balance = "49999999899999997.33";

    EXPECT_EQ(figures(replyText("/accounts"), "balance"), balance);
    const QByteArray statement =
        replyText(QStringLiteral("/accounts/%1/statement?start_date=2024-02-01&end_date=2024-02-29").arg(wallet));
    // One figure per row in booking order: after the income, then after the expense.
    EXPECT_EQ(figures(statement, "running_balance"), "50000000000000000.00 " + balance);
    EXPECT_EQ(figures(statement, "period_end_balance"), balance);
    EXPECT_EQ(figures(statement, "total_income"), "50000000000000000.00");
    EXPECT_EQ(figures(statement, "total_expense"), "100000002.67");
    const QByteArray summary = replyText("/transactions/summary?start_date=2024-02-01&end_date=2024-02-29");
    EXPECT_EQ(figures(summary, "balance"), balance);
    EXPECT_EQ(figures(summary, "total_expense"), "100000002.67");

    // The same balance in cents, which still fits a qint64 (at most about 9.22e18).
    EXPECT_EQ(moneyTab().balanceCents(), Q_INT64_C(4999999989999999733));
}
