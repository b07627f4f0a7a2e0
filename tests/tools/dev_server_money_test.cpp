/*
 * Tests accounts, transactions, categories, summaries and one-line parsing by running the app's
 * TransactionService against a live DevServer. The fixture makes the services through TestContext,
 * then points the base URL at the dev server and signs in a new user by writing token and id to
 * the shared session. Tests create data with account() and book() and compare it with what the
 * server reports back. The last ones go below the service, adding records directly or sending raw
 * HTTP, to control stored data and request bodies exactly.
 */
#include "config/server_config.h"
#include "services/api_client.h"
#include "services/app_services.h"
#include "services/http_client.h"
#include "services/local_database.h"
#include "services/transaction_service.h"
#include "utils/json/exceptions.h"

#include "support/async_test.h"
#include "support/qt_printers.h"
#include "support/record_ids.h"
#include "support/test_context.h"
#include "support/test_session.h"

#include "dev_server.h"
#include "money_api.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

namespace {

class DevServerMoneyTest : public testing::Test {
protected:
    DevServerMoneyTest()
    {
        // TestContext has already set the base URL to its own scripted server, so this call must
        // come after it. A throw is used because googletest's ASSERT macros cannot be used in a
        // constructor.
        if (dev.start() == 0 || !ServerConfig::setBaseUrl(dev.baseUrl()))
            throw std::runtime_error("dev server did not start");
        userId = dev.addUser("moss_user", "secret123");
        test::session().setToken(dev.tokenFor(userId));
        test::session().setUserId(userId);
    }
    ~DevServerMoneyTest() override
    {
        test::session().clear();
        // A test may have left a handler here that refers to its local variables, so it must not
        // outlive the test.
        ApiClient::onUnauthorized = nullptr;
    }

    TransactionService &service() { return ctx.services().transactions(); }

    QString account(const QString &name, std::optional<double> initialBalance)
    {
        return test::await(service().createAccount(name, "cash", initialBalance)).toObject().value("id").toString();
    }

    // Books one entry at noon on the given day and returns its id. A transfer gets the type
    // transfer and other directions count as daily. For a transfer, accountId is the side that
    // pays and target the side that receives.
    QString book(const QString &direction, double amount, const QDate &day, const QString &accountId,
                 std::optional<QString> target = std::nullopt, std::optional<QString> category = std::nullopt)
    {
        TransactionFields f;
        f.amount = amount;
        f.direction = direction;
        f.type = direction == "transfer" ? "transfer" : "daily";
        f.description = direction + " " + QString::number(amount);
        f.date = QDateTime(day, QTime(12, 0));
        f.accountId = accountId;
        f.targetAccountId = target;
        f.categoryId = category;
        return test::await(service().createTransaction(f)).toObject().value("id").toString();
    }

    std::optional<double> balanceOf(const QString &accountId)
    {
        for (const Account &a : test::await(service().fetchAccounts()).accounts)
            if (a.id() == accountId)
                return a.balance();
        return std::nullopt;
    }

    TestContext ctx;
    DevServer dev;
    LocalDatabase &db = ctx.database();
    QString userId;
};

}  // namespace

TEST_F(DevServerMoneyTest, SharedCategoriesComeWithTheUsersOwn)
{
    test::await(service().createTransactionCategory("咖啡", "expense"));
    const QList<TransactionCategory> mine = test::await(service().getTransactionCategories());
    EXPECT_TRUE(test::idsOf(mine).contains(MoneyApi::foodCategoryId));
    EXPECT_TRUE(test::idsOf(mine).contains(MoneyApi::salaryCategoryId));
    EXPECT_EQ(mine.last().name(), "咖啡");
    const auto food = std::find_if(mine.begin(), mine.end(), [](const auto &c) { return c.name() == "早餐"; });
    ASSERT_NE(food, mine.end());
    EXPECT_EQ(food->parentId(), MoneyApi::foodCategoryId);

    // A second user signs in by swapping token and id in the session; the same service then
    // answers for that user. The list must be one shorter, since the first user's own category is
    // the sole difference.
    const QString other = dev.addUser("other_user", "secret123");
    test::session().setToken(dev.tokenFor(other));
    test::session().setUserId(other);
    const QList<TransactionCategory> theirs = test::await(service().getTransactionCategories());
    EXPECT_FALSE(std::any_of(theirs.begin(), theirs.end(), [](const auto &c) { return c.name() == "咖啡"; }));
    EXPECT_EQ(theirs.size(), mine.size() - 1);
}

TEST_F(DevServerMoneyTest, BalancesAddUpInCents)
{
    const QString wallet = account("钱包", 100);
    const QString bank = account("银行卡", std::nullopt);
    // As doubles, 0.1 + 0.2 is slightly more than 0.3; in cents the wallet is 10000 + 10 + 20 -
    // 2025 - 1000 = 7005, so 70.05 can be compared exactly. The bank account has no initial
    // balance and starts from 0.
    book("income", 0.1, QDate(2024, 2, 1), wallet);
    book("income", 0.2, QDate(2024, 2, 2), wallet);
    book("expense", 20.25, QDate(2024, 2, 3), wallet);
    book("transfer", 10, QDate(2024, 2, 4), wallet, bank);

    EXPECT_EQ(balanceOf(wallet), 70.05);
    EXPECT_EQ(balanceOf(bank), 10.0);
}

TEST_F(DevServerMoneyTest, StatementCarriesTheBalanceIntoThePeriod)
{
    const QString wallet = account("钱包", 100);
    const QString bank = account("银行卡", 0);
    // January's expense falls before the period and just lowers the opening balance: 100 - 30 =
    // 70. February then runs 70 + 50 = 120, 120 - 20 = 100, 100 + 5 = 105, and the expense of 1
    // March stays out.
    book("expense", 30, QDate(2024, 1, 15), wallet);
    book("income", 50, QDate(2024, 2, 3), wallet, std::nullopt, MoneyApi::salaryCategoryId);
    book("transfer", 20, QDate(2024, 2, 10), wallet, bank);
    book("transfer", 5, QDate(2024, 2, 12), bank, wallet);
    book("expense", 1, QDate(2024, 3, 1), wallet);

    const auto statement = test::await(service().getAccountStatement(wallet, QDate(2024, 2, 1), QDate(2024, 2, 29)));
    ASSERT_TRUE(statement);
    EXPECT_EQ(statement->value("period_start_balance").toDouble(), 70.0);
    // Here transfers count by their effect on this account: 50 + 5 received is 55, and the 20 sent
    // to the other account is the expense.
    EXPECT_EQ(statement->value("total_income").toDouble(), 55.0);
    EXPECT_EQ(statement->value("total_expense").toDouble(), 20.0);
    EXPECT_EQ(statement->value("period_end_balance").toDouble(), 105.0);

    const QJsonArray entries = statement->value("entries").toArray();
    ASSERT_EQ(entries.size(), 3);
    const QJsonObject salary = entries[0].toObject();
    EXPECT_EQ(salary.value("date").toString(), "2024-02-03");
    EXPECT_EQ(salary.value("category_name").toString(), "工资");
    EXPECT_EQ(salary.value("running_balance").toDouble(), 120.0);
    EXPECT_TRUE(salary.value("is_inflow").toBool());
    const QJsonObject out = entries[1].toObject();
    EXPECT_EQ(out.value("counterpart_account_name").toString(), "银行卡");
    EXPECT_FALSE(out.value("is_inflow").toBool());
    EXPECT_TRUE(out.value("category_name").isNull());
    const QJsonObject in = entries[2].toObject();
    EXPECT_TRUE(in.value("is_inflow").toBool());
    EXPECT_EQ(in.value("running_balance").toDouble(), 105.0);
}

TEST_F(DevServerMoneyTest, AnAccountWithTransactionsCannotBeDeleted)
{
    const QString used = account("钱包", 0);
    const QString unused = account("旧卡", 0);
    book("expense", 3, QDate(2024, 2, 1), used);
    book("expense", 4, QDate(2024, 2, 2), used);

    EXPECT_EQ(test::await(service().getAccountTransactionCount(used)), 2);
    try {
        test::await(service().deleteAccount(used));
        ADD_FAILURE() << "deleted";
    } catch (const ApiFailure &e) {
        EXPECT_EQ(e.message(), "该账户有 2 条交易记录，无法删除");
    }
    test::await(service().deleteAccount(unused));
    EXPECT_EQ(test::idsOf(test::await(service().fetchAccounts()).accounts), QStringList({used}));
}

TEST_F(DevServerMoneyTest, AccountEditsKeepTheComputedBalanceAndCanUnlinkThePerson)
{
    const QString id = test::await(service().createAccount("张三往来", "iou", 8, QStringLiteral("p1")))
                           .toObject()
                           .value("id")
                           .toString();
    AccountChanges changes{.name = "往来", .accountType = "bank"};
    // cleared() asks for the link to be removed, which differs from leaving personId unset. The
    // balance is not part of the edit and must still be the initial 8.
    changes.personId = FieldEdit<QString>::cleared();
    const QJsonObject updated = test::await(service().updateAccount(id, changes)).toObject();
    EXPECT_TRUE(updated.value("person_id").isNull());
    EXPECT_EQ(updated.value("balance").toDouble(), 8.0);
    EXPECT_EQ(updated.value("name").toString(), "往来");
}

TEST_F(DevServerMoneyTest, SummaryCountsIncomeAndExpenseOfThePeriodOnly)
{
    const QString wallet = account("钱包", 0);
    const QString bank = account("银行卡", 0);
    book("income", 50.5, QDate(2024, 2, 3), wallet);
    book("expense", 0.3, QDate(2024, 2, 4), wallet);
    // Money moved between the user's own accounts is neither income nor expense here, unlike in an
    // account statement, so the balance is 50.5 - 0.3 = 50.2.
    book("transfer", 9, QDate(2024, 2, 5), wallet, bank);
    book("expense", 99, QDate(2024, 3, 1), wallet);

    const QJsonObject summary = test::await(service().getSummary(QDate(2024, 2, 1), QDate(2024, 2, 29))).toObject();
    EXPECT_EQ(summary.value("total_income").toDouble(), 50.5);
    EXPECT_EQ(summary.value("total_expense").toDouble(), 0.3);
    EXPECT_EQ(summary.value("balance").toDouble(), 50.2);
}

TEST_F(DevServerMoneyTest, TransactionListAnswersTheServicesQueries)
{
    const QString wallet = account("钱包", 0);
    const QString jan = book("expense", 1, QDate(2024, 1, 10), wallet);
    const QString feb = book("expense", 2, QDate(2024, 2, 10), wallet);
    const QString mar = book("expense", 3, QDate(2024, 3, 10), wallet);
    TransactionFields withPerson;
    withPerson.amount = 4;
    withPerson.direction = "expense";
    withPerson.type = "gift";
    withPerson.date = QDateTime(QDate(2024, 2, 20), QTime(8, 0));
    withPerson.personIds = QStringList{"p1", "p2"};
    const QString gift = test::await(service().createTransaction(withPerson)).toObject().value("id").toString();

    // Newest first by transaction date, not by order of creation: the gift was booked last, yet
    // its 20 February puts it behind 10 March.
    EXPECT_EQ(test::idsOf(test::await(service().fetchTransactions({.limit = 2})).transactions),
              QStringList({mar, gift}));
    TransactionQuery february{.startDate = QDate(2024, 2, 1), .endDate = QDate(2024, 2, 29)};
    EXPECT_EQ(test::idsOf(test::await(service().fetchTransactions(february)).transactions), QStringList({gift, feb}));
    EXPECT_EQ(test::idsOf(test::await(service().fetchTransactions({.personId = QStringLiteral("p2")})).transactions),
              QStringList({gift}));

    // Amount and description are edited and the date is not, so the January entry stays last in
    // the list once February's is deleted.
    TransactionChanges changes;
    changes.amount = 1.5;
    changes.description = FieldEdit<QString>::cleared();
    test::await(service().updateTransaction(jan, changes));
    test::await(service().deleteTransaction(feb));
    const QList<Transaction> all = test::await(service().fetchTransactions({})).transactions;
    EXPECT_EQ(test::idsOf(all), QStringList({mar, gift, jan}));
    EXPECT_EQ(all.last().value("amount").toDouble(), 1.5);
    EXPECT_TRUE(all.last().value("description").isNull());
}

TEST_F(DevServerMoneyTest, OneLineIsReadByRules)
{
    // The person and the account have to exist before the line is parsed, because the names in the
    // text are matched with stored records and come back as ids.
    const QJsonObject zhang = dev.addRecord(userId, "persons", {{"name", "张三"}});
    const QString wallet = account("微信", 0);

    // The text says a named person was treated to a meal for 300. It names no account, so
    // account_id stays null, and the meal makes it an expense in the food category.
    const QJsonObject dinner = test::await(service().parseTransaction("请张三吃饭300"));
    EXPECT_EQ(dinner.value("amount").toDouble(), 300.0);
    EXPECT_EQ(dinner.value("direction").toString(), "expense");
    EXPECT_EQ(dinner.value("category_id").toString(), MoneyApi::foodCategoryId);
    EXPECT_EQ(dinner.value("person_ids").toArray(), QJsonArray{zhang.value("id")});
    EXPECT_TRUE(dinner.value("account_id").isNull());
    EXPECT_EQ(dinner.value("note").toString(), "请张三吃饭300");
    EXPECT_EQ(dinner.value("source").toString(), "规则");

    // The word for yesterday becomes the date of the day before, the account's name its id, and
    // the salary word an income in the salary category.
    const QJsonObject pay = test::await(service().parseTransaction("昨天微信收到工资8000.5"));
    EXPECT_EQ(pay.value("amount").toDouble(), 8000.5);
    EXPECT_EQ(pay.value("direction").toString(), "income");
    EXPECT_EQ(pay.value("category_id").toString(), MoneyApi::salaryCategoryId);
    EXPECT_EQ(pay.value("account_id").toString(), wallet);
    EXPECT_EQ(pay.value("date").toString(), QDate::currentDate().addDays(-1).toString(Qt::ISODate));

    EXPECT_THROW(test::await(service().parseTransaction("  ")), ApiFailure);
}

TEST_F(DevServerMoneyTest, AStaleTokenGetsNoMoneyData)
{
    int unauthorized = 0;
    // The server does not know this token, so both reads are refused: the handler fires once per
    // read and the caller gets an empty list, not an exception.
    ApiClient::onUnauthorized = [&] { ++unauthorized; };
    test::session().setToken(QStringLiteral("stale"));
    EXPECT_TRUE(test::await(service().fetchAccounts()).accounts.isEmpty());
    EXPECT_TRUE(test::await(service().getTransactionCategories()).isEmpty());
    EXPECT_EQ(unauthorized, 2);
}

TEST_F(DevServerMoneyTest, AnAmountThatCannotBeSummedInCentsIsRefused)
{
    const QString wallet = account("钱包", 0);
    // 5e16 is 5e18 cents and still fits a signed 64-bit integer, whose top is about 9.22e18. A
    // second such amount would make 1e19 cents and no longer fit, which is what the cases below
    // lean on; 1e20 is too large even alone.
    book("income", 5e16, QDate(2024, 2, 1), wallet);
    const QString small = book("expense", 1, QDate(2024, 2, 2), wallet);
    const QString refused = QStringLiteral("金额超出可合计的范围");

    TransactionFields second;
    second.amount = 5e16;
    second.direction = "income";
    second.type = "daily";
    second.date = QDateTime(QDate(2024, 2, 3), QTime(12, 0));
    second.accountId = wallet;
    TransactionFields huge = second;
    huge.amount = 1e20;
    // Turning the expense of 1 into 5e16 is refused although income less expense would then be 0,
    // so a small net balance does not get a write past the limit.
    TransactionChanges raise;
    raise.amount = 5e16;
    const struct {
        const char *name;
        std::function<QCoro::Task<QJsonValue>()> write;
    } cases[] = {
        {"a second income of 5e16", [&] { return service().createTransaction(second); }},
        {"one amount beyond 64-bit cents", [&] { return service().createTransaction(huge); }},
        {"an edit that raises an amount", [&] { return service().updateTransaction(small, raise); }},
        {"an account's initial balance", [&] { return service().createAccount("银行卡", "bank", 5e16); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            test::await(c.write());
            ADD_FAILURE() << "written";
        } catch (const ApiFailure &e) {
            EXPECT_EQ(e.message(), refused);
        }
    }
    EXPECT_EQ(balanceOf(wallet), 5e16 - 1);
    const QJsonObject summary = test::await(service().getSummary(QDate(2024, 2, 1), QDate(2024, 2, 29))).toObject();
    EXPECT_EQ(summary.value("total_income").toDouble(), 5e16);
    EXPECT_EQ(summary.value("total_expense").toDouble(), 1.0);
    EXPECT_EQ(test::idsOf(test::await(service().fetchAccounts()).accounts), QStringList({wallet}));
}

TEST_F(DevServerMoneyTest, StoredAmountsThatCannotBeSummedGiveNoFigure)
{
    // Written behind the routes' back, as an older data file might hold them.
    const QString wallet = account("钱包", 0);
    // addRecord() does not go through the write check that refuses such a sum, so two incomes of
    // 5e18 cents each get stored and add up to 1e19.
    for (const int day : {1, 2})
        dev.addRecord(userId, "transactions",
                      {{"amount", 5e16},
                       {"direction", "income"},
                       {"date", QDate(2024, 2, day).toString(Qt::ISODate)},
                       {"account_id", wallet}});

    // Plain HTTP requests show the status and detail as sent; a sum that does not fit must give an
    // error on each of the four routes, not a wrong figure.
    const HttpHeaders auth{{"Authorization", "Bearer " + dev.tokenFor(userId).toUtf8()}};
    for (const QString &path :
         {QStringLiteral("/accounts"), QStringLiteral("/accounts/%1").arg(wallet),
          QStringLiteral("/accounts/%1/statement").arg(wallet), QStringLiteral("/transactions/summary")}) {
        SCOPED_TRACE(path.toStdString());
        const HttpResponse reply = test::await(HttpClient::send("GET", QUrl(dev.baseUrl() + path), auth));
        EXPECT_EQ(reply.status, 422);
        EXPECT_EQ(QJsonDocument::fromJson(reply.body).object().value("detail").toString(),
                  QStringLiteral("金额超出可合计的范围"));
    }
}

TEST_F(DevServerMoneyTest, AmountsTurnIntoCentsAsTheAppTurnsThem)
{
    // Bodies as any client may write them: numbers with three decimals, and
    // texts, each rounded half away from zero from the digits written.
    const HttpHeaders headers = ApiClient::headersFor(dev.tokenFor(userId));
    const auto post = [&](const QString &path, const QByteArray &body) {
        const HttpResponse reply = test::await(HttpClient::send("POST", ApiClient::url(path), headers, body));
        EXPECT_EQ(reply.status, 201) << body.constData();
        return QJsonDocument::fromJson(reply.body).object();
    };
    const QString wallet =
        post("/accounts", R"({"name":"钱包","account_type":"cash","initial_balance":"10.005"})").value("id").toString();
    // Rounded one by one, 1.005 gives 1.01, 0.285 gives 0.29 and 10.075 gives 10.08, 11.38 in all.
    // Working from the digits matters: the double nearest 1.005 lies just below it and would round
    // to 1.00. The middle amount has quotes inside and so goes out as a JSON text.
    for (const QByteArray &amount : {QByteArray("1.005"), QByteArray("\"0.285\""), QByteArray("10.075")})
        post("/transactions",
             R"({"direction":"expense","type":"daily","date":"2024-02-01","amount":)" + amount + R"(,"account_id":")"
                 + wallet.toUtf8() + R"("})");

    const HttpResponse summary = test::await(HttpClient::send(
        "GET", ApiClient::url("/transactions/summary?start_date=2024-02-01&end_date=2024-02-29"), headers));
    EXPECT_TRUE(summary.body.contains(R"("total_expense":11.38)")) << summary.body.constData();
    // The initial 10.005 was rounded up to 10.01, and 10.01 - 11.38 = -1.37.
    EXPECT_EQ(balanceOf(wallet), -1.37);
}
