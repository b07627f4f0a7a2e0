/*
 * Tests the form that records or edits one transaction, from filling in its fields to the request
 * it sends. A fake server answers with fixed categories, accounts and persons, and each test opens
 * a page on it, works the sheet directly or through its buttons, then saves. The results are read
 * from the last request body, the recorded message bars, the count of closes and the state of the
 * stores. A test that wants other replies must register them before the step that asks for them.
 * The clock stands at 1 March 2024, which the expected dates rely on.
 */
#include "providers/app_stores.h"
#include "providers/person_provider.h"
#include "providers/transaction_provider.h"
#include "screens/money/account_picker_sheet.h"
#include "screens/money/money_entry_styles.h"
#include "screens/money/transaction_form_page.h"
#include "screens/money/transaction_form_sheet.h"
#include "services/app_services.h"
#include "services/local_database.h"
#include "services/person_service.h"
#include "services/transaction_service.h"
#include "widgets/async_submit_button.h"
#include "widgets/chip_row.h"
#include "widgets/input_chip.h"
#include "widgets/page_app_bar.h"
#include "widgets/select_field.h"
#include "widgets/tag_editor.h"
#include "widgets/text_form_field.h"

#include "support/app_look.h"
#include "support/async_test.h"
#include "support/dialog_window.h"
#include "support/painted.h"
#include "support/qt_printers.h"
#include "support/screen_fixture.h"
#include "support/settle.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

namespace {

// The order matters: food comes first and lunch is its first child, so lunch is the category a new
// expense starts with. A missing parent_id and a null one both stand for a top-level category. The
// parent of "orphan" isn't in the list, and "salary" is the only income category.
const QJsonArray kCategories{
    QJsonObject{{"id", "food"}, {"name", "餐饮"}, {"direction", "expense"}, {"parent_id", QJsonValue::Null}},
    QJsonObject{{"id", "lunch"}, {"name", "午餐"}, {"direction", "expense"}, {"parent_id", "food"}},
    QJsonObject{{"id", "dinner"}, {"name", "晚餐"}, {"direction", "expense"}, {"parent_id", "food"}},
    QJsonObject{{"id", "gifts"}, {"name", "人情"}, {"direction", "expense"}, {"parent_id", QJsonValue::Null}},
    QJsonObject{{"id", "hongbao"}, {"name", "红包"}, {"direction", "expense"}, {"parent_id", "gifts"}},
    QJsonObject{{"id", "fun"}, {"name", "娱乐"}, {"direction", "expense"}},
    QJsonObject{{"id", "medical"}, {"name", "医疗"}, {"direction", "expense"}},
    QJsonObject{{"id", "school"}, {"name", "教育"}, {"direction", "expense"}},
    QJsonObject{{"id", "other"}, {"name", "其他"}, {"direction", "expense"}},
    QJsonObject{{"id", "orphan"}, {"name", "孤儿"}, {"direction", "expense"}, {"parent_id", "gone"}},
    QJsonObject{{"id", "salary"}, {"name", "工资"}, {"direction", "income"}},
};

// Only a1 has a balance. The three entries match the count that open() waits for by default.
const QJsonArray kAccounts{
    QJsonObject{{"id", "a1"}, {"name", "现金"}, {"account_type", "cash"}, {"balance", 100.5}},
    QJsonObject{{"id", "a2"}, {"name", "招商银行"}, {"account_type", "bank"}},
    QJsonObject{{"id", "a3"}, {"name", "张三往来"}, {"account_type", "iou"}, {"person_id", "p1"}},
};

// Wraps the items in a one-page reply, with the total equal to their number. The persons are
// served this way, while categories and accounts come as plain arrays.
QJsonObject pageOf(const QJsonArray &items)
{
    return QJsonObject{{"items", items}, {"total", items.size()}, {"page", 1}, {"page_size", 500}};
}

class TransactionFormPageTest : public ScreenFixture {
protected:
    // The date is the day after a leap day, so that "yesterday" has to be worked out by the
    // calendar. The replies set here are defaults: a test that registers the same route again gets
    // its own reply from then on.
    TransactionFormPageTest() : ScreenFixture(QDateTime(QDate(2024, 3, 1), QTime(9, 30)))
    {
        signIn();
        window.resize(480, 900);
        window.show();
        recordBars(&window);
        ctx.server.onJson("GET", "/transaction-categories/", 200, kCategories);
        ctx.server.onJson("GET", "/accounts/", 200, kAccounts);
        ctx.server.onJson("GET", "/persons/", 200,
                          pageOf({QJsonObject{{"id", "p1"}, {"user_id", "u1"}, {"name", "张三"}},
                                  QJsonObject{{"id", "p2"}, {"user_id", "u1"}, {"name", "李四"}}}));
        ctx.server.onJson("POST", "/transactions/", 201, QJsonObject{{"id", "new1"}, {"amount", 1}});
        ctx.server.onJson("PUT", "/transactions/*", 200, QJsonObject{{"id", "t1"}, {"amount", 1}});
    }

    // Replaces any page left from an earlier call; deleting a null page is harmless. The account
    // count tells the wait what to expect, so a test that serves a different number must pass it.
    // With no record the page is a new entry, otherwise an edit.
    TransactionFormSheet *open(std::optional<Transaction> record = std::nullopt, int accounts = 3)
    {
        delete page;
        page = new TransactionFormPage(*stores, std::move(record), &window);
        page->resize(window.size());
        page->show();
        // The count isn't reset between pages, so it covers the whole test.
        QObject::connect(page, &TransactionFormPage::closed, [this] { ++closes; });
        TransactionFormSheet *sheet = page->sheet();
        EXPECT_TRUE(test::spinUntil([&] { return stores->transactions().accounts().size() == accounts; }));
        EXPECT_TRUE(test::settle());
        return sheet;
    }

    void save(TransactionFormSheet *sheet)
    {
        sheet->saveButton()->click();
        // The page is asked first because the sheet goes with it: once the page is gone, the
        // button must not be touched. When a check fails nothing is sent, the button isn't loading
        // and the wait ends at once.
        test::spinUntil([&] { return page.isNull() || !sheet->saveButton()->isLoading(); });
        EXPECT_TRUE(test::settle());
    }

    // Opens the account picker from its field, as a tap does.
    AccountPickerSheet *openAccountPicker(TransactionFormSheet *sheet)
    {
        sheet->accountField()->click();
        AccountPickerSheet *picker = nullptr;
        EXPECT_TRUE(
            test::spinUntil([&] { return (picker = test::openDialog<AccountPickerSheet>(&window)) != nullptr; }));
        EXPECT_TRUE(test::settle());
        return picker;
    }

    // The label that shows "余额 ¥…", or null.
    static QLabel *balanceLabel(TransactionFormSheet *sheet)
    {
        // The label is recognised by the start of its text, so it is found only while a balance is
        // shown.
        for (QLabel *l : sheet->findChildren<QLabel *>())
            if (l->text().startsWith(QStringLiteral("余额")))
                return l;
        return nullptr;
    }

    // The prefix also takes in paths with an id, such as "/transactions/t1", but not
    // "/transaction-categories/". If nothing was sent the result is an empty object. In Qt a
    // missing key reads as undefined and not as null, so an isNull() check on this body also
    // proves that the key was sent.
    QJsonObject lastBody(const QByteArray &method)
    {
        QList<RestRequest> sent;
        for (const RestRequest &r : ctx.server.requests())
            if (r.method == method && r.path.startsWith("/transactions/"))
                sent.append(r);
        return sent.isEmpty() ? QJsonObject{} : FakeServer::jsonBody(sent.last());
    }

    // Counts what reached the server, whatever it answered, so it shows both that an invalid form
    // sent nothing and that a double click sent one request.
    int sentCount(const QByteArray &method)
    {
        int n = 0;
        for (const RestRequest &r : ctx.server.requests())
            n += r.method == method && r.path.startsWith("/transactions/") ? 1 : 0;
        return n;
    }

    // ctx belongs to the base fixture and is therefore ready before this reference is bound.
    LocalDatabase &db = ctx.database();
    QWidget window;
    // Becomes null by itself when the page is deleted, which save() and the tests use to tell
    // whether it is still there.
    QPointer<TransactionFormPage> page;
    int closes = 0;
};

}  // namespace

TEST_F(TransactionFormPageTest, ANewExpensePreselectsTheFirstChildAndSendsItsValues)
{
    TransactionFormSheet *sheet = open();
    EXPECT_EQ(page->title(), "记一笔");
    EXPECT_EQ(sheet->categoryId(), QStringLiteral("lunch"));
    EXPECT_EQ(sheet->categoryDisplayName(), "餐饮 · 午餐");
    sheet->amountField()->setText("12.345");
    sheet->chooseAccount("a1");
    EXPECT_EQ(sheet->accountBalanceText(), "余额 ¥100.50");
    sheet->setPersonIds({"p1", "p2"});
    sheet->noteField()->setText("  午饭  ");
    sheet->tagEditor()->setTags({"工作"});
    save(sheet);

    // The amount goes out unrounded and the note loses the spaces around it. person_id repeats the
    // first entry of person_ids, and the unused receiving account is sent as null. The date is the
    // fixture's day.
    EXPECT_EQ(lastBody("POST"),
              (QJsonObject{{"amount", 12.345},
                           {"direction", "expense"},
                           {"type", "daily"},
                           {"description", "午饭"},
                           {"date", "2024-03-01"},
                           {"person_id", "p1"},
                           {"person_ids", QJsonArray{"p1", "p2"}},
                           {"account_id", "a1"},
                           {"target_account_id", QJsonValue::Null},
                           {"category_id", "lunch"},
                           {"tags", QJsonArray{"工作"}}}));
    EXPECT_TRUE(bars.contains("记账成功"));
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(stores->transactions().dataVersion(), 1);
}

TEST_F(TransactionFormPageTest, IncomeAndTransferSendTheirOwnFields)
{
    TransactionFormSheet *sheet = open();
    sheet->selectDirection("income");
    // Changing the direction also changes the default category, here to the only income one.
    EXPECT_EQ(sheet->categoryId(), QStringLiteral("salary"));
    sheet->amountField()->setText("8000");
    sheet->chooseAccount("a2");
    save(sheet);
    QJsonObject body = lastBody("POST");
    EXPECT_EQ(body.value("direction").toString(), "income");
    EXPECT_EQ(body.value("type").toString(), "daily");
    EXPECT_EQ(body.value("category_id").toString(), "salary");
    // In a new record, people and tags that were left empty go out as null. An edit sends empty
    // arrays instead, as a test further down shows.
    EXPECT_TRUE(body.value("person_ids").isNull());
    EXPECT_TRUE(body.value("tags").isNull());

    sheet = open();
    sheet->setPersonIds({"p2"});
    sheet->selectDirection("transfer");
    // A transfer has no category, so the default that the new form started with must be dropped
    // and not just hidden.
    EXPECT_FALSE(sheet->categoryId());
    EXPECT_FALSE(sheet->categoryField()->isVisibleTo(sheet));
    EXPECT_FALSE(sheet->peopleField()->isVisibleTo(sheet));
    EXPECT_TRUE(sheet->targetAccountField()->isVisibleTo(sheet));
    sheet->amountField()->setText("50");
    sheet->chooseAccount("a1");
    sheet->chooseTargetAccount("a3");
    save(sheet);
    body = lastBody("POST");
    EXPECT_EQ(body.value("direction").toString(), "transfer");
    EXPECT_EQ(body.value("type").toString(), "transfer");
    EXPECT_TRUE(body.value("category_id").isNull());
    EXPECT_EQ(body.value("target_account_id").toString(), "a3");
    EXPECT_EQ(body.value("person_ids").toArray(), QJsonArray{"p2"});  // kept though hidden
}

TEST_F(TransactionFormPageTest, LegacyTypeFollowsTheDecidingCategoryName)
{
    TransactionFormSheet *sheet = open();
    // The name that decides is the parent's if there is one, otherwise the category's own. So
    // hongbao gives "social" through its parent 人情, while 娱乐 gives it by itself. A lost parent, an
    // unknown id or no category falls back to "daily". The category counts for expenses only: with
    // the same "other", an income is "daily" and a transfer is "transfer".
    const QList<std::tuple<QString, std::optional<QString>, QString>> cases{
        {"expense", QStringLiteral("hongbao"), "social"},
        {"expense", QStringLiteral("fun"), "social"},
        {"expense", QStringLiteral("medical"), "business"},
        {"expense", QStringLiteral("school"), "business"},
        {"expense", QStringLiteral("other"), "other"},
        {"expense", QStringLiteral("lunch"), "daily"},
        {"expense", QStringLiteral("orphan"), "daily"},
        {"expense", QStringLiteral("unknown"), "daily"},
        {"expense", std::nullopt, "daily"},
        {"income", QStringLiteral("other"), "daily"},
        {"transfer", QStringLiteral("other"), "transfer"},
    };
    for (const auto &[direction, category, type] : cases) {
        SCOPED_TRACE((direction + " " + category.value_or("none")).toStdString());
        // The direction has to be set first, because selecting it puts in a default category that
        // would replace the one under test.
        sheet->selectDirection(direction);
        sheet->setCategoryId(category);
        EXPECT_EQ(sheet->legacyTypeFor(), type);
    }
}

TEST_F(TransactionFormPageTest, SavingValidatesEveryShownFieldAndSendsNothingWhenInvalid)
{
    TransactionFormSheet *sheet = open();
    // Takes away the preselected lunch, as the category check would otherwise pass.
    sheet->setCategoryId(std::nullopt);
    for (const QString &amount : QStringList{"0", "-5", "abc", "nan", "inf", "1,000", ""}) {
        SCOPED_TRACE(amount.toStdString());
        sheet->amountField()->setText(amount);
        save(sheet);
        EXPECT_EQ(sheet->amountField()->errorText(), "请输入正确的金额");
    }
    // All the messages stand at the same time: a wrong amount doesn't keep the other fields from
    // being checked.
    EXPECT_EQ(sheet->errorTextOf(sheet->categoryField()), "请选择收支项目");
    EXPECT_EQ(sheet->errorTextOf(sheet->accountField()), "请选择收支账户");
    sheet->selectDirection("transfer");
    save(sheet);
    // The same account field has its own wording for a transfer, where it is the paying side, and
    // the receiving account is now required as well.
    EXPECT_EQ(sheet->errorTextOf(sheet->accountField()), "请选择转出账户");
    EXPECT_EQ(sheet->errorTextOf(sheet->targetAccountField()), "请选择转入账户");
    EXPECT_EQ(sentCount("POST"), 0);
    EXPECT_EQ(closes, 0);
}

TEST_F(TransactionFormPageTest, AChoiceMadeAfterAFailedSaveTakesItsMessageAway)
{
    TransactionFormSheet *sheet = open();
    sheet->setCategoryId(std::nullopt);
    sheet->amountField()->setText("5");
    save(sheet);
    ASSERT_EQ(sheet->errorTextOf(sheet->accountField()), "请选择收支账户");
    ASSERT_EQ(sheet->errorTextOf(sheet->categoryField()), "请选择收支项目");

    AccountPickerSheet *picker = openAccountPicker(sheet);
    ASSERT_NE(picker, nullptr);
    // Chosen through the picker and not by chooseAccount(), so the path a user takes is the one
    // that has to clear the message.
    picker->rowButton("a1")->click();
    ASSERT_TRUE(test::spinUntil([&] { return sheet->accountId() == QStringLiteral("a1"); }));
    EXPECT_EQ(sheet->errorTextOf(sheet->accountField()), "");
    EXPECT_EQ(sheet->errorTextOf(sheet->categoryField()), "请选择收支项目");  // still not chosen
    // Setting the category from code clears its message too, without another save.
    sheet->setCategoryId(QStringLiteral("lunch"));
    EXPECT_EQ(sheet->errorTextOf(sheet->categoryField()), "");
}

TEST_F(TransactionFormPageTest, CachedAccountsShowNoBalanceInThePicker)
{
    // The cache keeps no balance: offline, a balance is not known, not 0.
    db.cacheAccounts({{{"id", "c1"}, {"user_id", "u1"}, {"name", "缓存账户"}, {"is_active", 1}}});
    // With the request failing, the store falls back to the one account cached above, which is why
    // open() is told to wait for one.
    ctx.server.onJson("GET", "/accounts/", 500, QJsonObject{{"detail", "boom"}});
    test::AppLook look;
    TransactionFormSheet *sheet = open(std::nullopt, 1);
    AccountPickerSheet *picker = openAccountPicker(sheet);
    ASSERT_NE(picker, nullptr);
    QLabel *balance = picker->rowButton("c1")->findChild<QLabel *>("accountBalance");
    EXPECT_EQ(balance->text(), QStringLiteral("¥--"));
    // Both colours are checked, because the unknown balance must be painted in its own colour and
    // not also in that of a known one.
    EXPECT_TRUE(test::paintsIn(balance, st::moneyForm.pickerBalanceUnknown.color()));
    EXPECT_FALSE(test::paintsIn(balance, st::moneyForm.pickerBalance.color.color()));
    picker->rowButton("c1")->click();
    ASSERT_TRUE(test::spinUntil([&] { return sheet->accountId() == QStringLiteral("c1"); }));
    // The form shows no balance text at all for such an account, where the picker shows a
    // placeholder.
    EXPECT_EQ(sheet->accountBalanceText(), "");
}

TEST_F(TransactionFormPageTest, ABalanceBelowZeroIsRedInThePickerAndTheForm)
{
    // The credit card takes the place of a2, so there are still three accounts and open() can wait
    // for its usual number.
    ctx.server.onJson(
        "GET", "/accounts/", 200,
        QJsonArray{kAccounts.at(0),
                   QJsonObject{{"id", "card"}, {"name", "信用卡"}, {"account_type", "credit"}, {"balance", -20.5}},
                   kAccounts.at(2)});
    test::AppLook look;
    TransactionFormSheet *sheet = open();
    AccountPickerSheet *picker = openAccountPicker(sheet);
    ASSERT_NE(picker, nullptr);
    const struct {
        const char *id;
        QColor color;
    } rows[] = {
        {"a1", st::moneyForm.pickerBalance.color.color()},
        {"card", st::moneyForm.pickerBalanceBelowZero.color()},
    };
    // The account with a positive balance is checked beside the card, to show that the red belongs
    // to the sign and not to the whole list.
    for (const auto &r : rows) {
        SCOPED_TRACE(r.id);
        QLabel *balance = picker->rowButton(r.id)->findChild<QLabel *>("accountBalance");
        EXPECT_TRUE(test::paintsIn(balance, r.color));
    }
    QLabel *below = picker->rowButton("card")->findChild<QLabel *>("accountBalance");
    EXPECT_EQ(below->text(), QStringLiteral("¥-20.50"));
    EXPECT_FALSE(test::paintsIn(below, st::moneyForm.pickerBalance.color.color()));

    picker->rowButton("card")->click();
    ASSERT_TRUE(test::spinUntil([&] { return sheet->accountId() == QStringLiteral("card"); }));
    // The label in the form is updated after the choice, so it is looked up and its pixels are
    // read only once things have settled.
    ASSERT_TRUE(test::settle());
    QLabel *balance = balanceLabel(sheet);
    ASSERT_NE(balance, nullptr);
    EXPECT_EQ(balance->text(), QStringLiteral("余额 ¥-20.50"));
    EXPECT_TRUE(test::paintsIn(balance, st::moneyForm.balanceBelowZero.color()));
    EXPECT_FALSE(test::paintsIn(balance, st::moneyForm.balance.color.color()));
}

TEST_F(TransactionFormPageTest, DirectionButtonsClearWhatTheyShould)
{
    TransactionFormSheet *sheet = open();
    sheet->chooseAccount("a1");
    sheet->selectDirection("transfer");
    sheet->chooseTargetAccount("a2");
    // Leaving transfer drops the receiving account and puts back the default expense category,
    // which the transfer had cleared. The paying account is kept.
    sheet->directionButton("expense")->click();
    EXPECT_EQ(sheet->direction(), "expense");
    EXPECT_EQ(sheet->categoryId(), QStringLiteral("lunch"));
    EXPECT_FALSE(sheet->targetAccountId());
    EXPECT_EQ(sheet->accountId(), QStringLiteral("a1"));
    // The source taken as the receiving account clears the receiving one.
    sheet->selectDirection("transfer");
    sheet->chooseTargetAccount("a2");
    // Money can't go from an account to itself. The later choice wins: a2 becomes the paying
    // account and the receiving one is emptied.
    sheet->chooseAccount("a2");
    EXPECT_FALSE(sheet->targetAccountId());
}

TEST_F(TransactionFormPageTest, QuickDatesUseTheCalendar)
{
    TransactionFormSheet *sheet = open();
    // True means yesterday and false means today. The day before 1 March 2024 is 29 February, and
    // both the stored date and the field must show it.
    sheet->setQuickDate(true);
    EXPECT_EQ(sheet->date(), "2024-02-29");
    EXPECT_EQ(sheet->dateField()->value(), "2024-02-29");
    sheet->setQuickDate(false);
    EXPECT_EQ(sheet->date(), "2024-03-01");
}

TEST_F(TransactionFormPageTest, AnEditKeepsFullPrecisionAndClearsEmptiedFieldsExplicitly)
{
    // At 01:00 with an offset of +08:00 the same moment is still 4 March in UTC, so converting the
    // time would move the record to the day before. The tags are one string with mixed separators.
    const Transaction record(QJsonObject{{"id", "t1"},
                                         {"amount", 12.345},
                                         {"direction", "transfer"},
                                         {"type", "transfer"},
                                         {"description", "旧备注"},
                                         {"date", "2025-03-05T01:00:00+08:00"},
                                         {"person_ids", QJsonArray{"p1"}},
                                         {"account_id", "a1"},
                                         {"target_account_id", "a2"},
                                         {"tags", "家, 旅行；"}});
    TransactionFormSheet *sheet = open(record);
    EXPECT_EQ(page->title(), "编辑记账");
    EXPECT_EQ(sheet->amountField()->text(), "12.345");
    EXPECT_EQ(sheet->date(), "2025-03-05");
    // The string is cut at the comma and at the full-width semicolon, and each part is trimmed.
    // The separator at the end leaves an empty last entry.
    EXPECT_EQ(sheet->tags(), (QStringList{"家", "旅行", ""}));
    sheet->selectDirection("expense");
    sheet->noteField()->clear();
    sheet->setPersonIds({});
    sheet->tagEditor()->setTags({});
    save(sheet);

    // An edit must send what was emptied, since a key left out couldn't tell the server to clear
    // the old value. The receiving account goes as null, the note as an empty string, and people
    // and tags as empty arrays. The record had no category, so lunch comes from the change to
    // expense.
    const QJsonObject body = lastBody("PUT");
    EXPECT_EQ(body.value("amount").toDouble(), 12.345);
    EXPECT_EQ(body.value("category_id").toString(), "lunch");
    EXPECT_TRUE(body.value("target_account_id").isNull());
    EXPECT_TRUE(body.contains("target_account_id"));
    EXPECT_EQ(body.value("description").toString(), "");
    EXPECT_TRUE(body.contains("description"));
    EXPECT_TRUE(body.value("person_id").isNull());
    EXPECT_EQ(body.value("person_ids").toArray(), QJsonArray{});
    EXPECT_EQ(body.value("tags").toArray(), QJsonArray{});
    EXPECT_TRUE(bars.contains("已保存"));

    // Turned into a transfer, the category goes explicitly.
    sheet = open(record);
    save(sheet);
    EXPECT_TRUE(lastBody("PUT").value("category_id").isNull());
    EXPECT_TRUE(lastBody("PUT").contains("category_id"));
}

TEST_F(TransactionFormPageTest, ARejectedUpdateIsShownAndThePageStays)
{
    // A 422 is the server refusing the data. Its own message is shown, the store must not take it
    // for a lost connection, and the page stays open so the input can be corrected.
    ctx.server.onJson("PUT", "/transactions/*", 422, QJsonObject{{"detail", "金额无效"}});
    // The record has all that an expense needs, so the form's own checks pass and the request
    // really reaches the server.
    TransactionFormSheet *sheet = open(Transaction(QJsonObject{
        {"id", "t1"}, {"amount", 5}, {"direction", "expense"}, {"category_id", "lunch"}, {"account_id", "a1"}}));
    save(sheet);
    EXPECT_TRUE(bars.contains("金额无效"));
    EXPECT_FALSE(bars.contains("已保存"));
    EXPECT_FALSE(stores->transactions().isOffline());
    EXPECT_EQ(closes, 0);
    EXPECT_FALSE(page.isNull());
}

TEST_F(TransactionFormPageTest, SaveIsDisabledWhileItRuns)
{
    RestReply slow = RestReply::json(201, R"({"id":"new1"})");
    // The delay keeps the first request running while the button is clicked again.
    slow.delayMs = 150;
    ctx.server.on("POST", "/transactions/", slow);
    TransactionFormSheet *sheet = open();
    sheet->amountField()->setText("3");
    sheet->chooseAccount("a1");
    sheet->saveButton()->click();
    EXPECT_TRUE(sheet->saveButton()->isLoading());
    EXPECT_FALSE(sheet->saveButton()->isEnabled());
    // A disabled Qt button ignores click(), so this one must not lead to a second request. The
    // count at the end, taken after the page has closed, confirms it.
    sheet->saveButton()->click();
    ASSERT_TRUE(test::spinUntil([&] { return closes == 1; }));
    EXPECT_EQ(sentCount("POST"), 1);
}

TEST_F(TransactionFormPageTest, AiReplyIsAppliedInItsOrderWithTheDayAsWritten)
{
    TransactionFormSheet *sheet = open();
    // These two values show what a reply may replace: the category gives way to the default, while
    // the note stays because the reply's note is empty.
    sheet->setCategoryId(QStringLiteral("medical"));
    sheet->noteField()->setText("我的备注");
    ctx.server.onJson("POST", "/ai/parse-transaction", 200,
                      QJsonObject{{"amount", 300},
                                  {"direction", "expense"},
                                  {"category_id", QJsonValue::Null},
                                  {"person_ids", QJsonArray{"p1"}},
                                  {"account_id", "a2"},
                                  {"date", "2025-03-05T01:00+08:00"},
                                  {"note", ""},
                                  {"source", "规则"}});
    sheet->aiField()->setText("  请张三吃饭300 ");
    sheet->aiButton()->click();
    // Waiting for a bar as well makes sure that the reply has been dealt with, as its outcome is
    // announced there.
    ASSERT_TRUE(test::spinUntil([&] { return !sheet->isParsing() && !bars.isEmpty(); }));
    // The text is trimmed for the request only; the field keeps the spaces, as the last check
    // shows.
    EXPECT_EQ(FakeServer::jsonBody(ctx.server.requestsTo("POST", "/ai/parse-transaction").first()),
              (QJsonObject{{"text", "请张三吃饭300"}}));
    EXPECT_EQ(sheet->amountField()->text(), "300.00");
    // The direction is applied before the category, and applying it puts in the default. The null
    // category in the reply then leaves lunch standing.
    EXPECT_EQ(sheet->categoryId(), QStringLiteral("lunch"));  // the default replaced the user's choice
    EXPECT_EQ(sheet->personIds(), QStringList{"p1"});
    EXPECT_EQ(sheet->accountId(), QStringLiteral("a2"));
    // The day is taken as written, although 01:00 at +08:00 falls on 4 March in UTC.
    EXPECT_EQ(sheet->date(), "2025-03-05");
    EXPECT_EQ(sheet->noteField()->text(), "我的备注");
    EXPECT_EQ(bars.last(), "AI 已识别（规则），请确认后保存");
    EXPECT_EQ(sheet->aiField()->text(), "  请张三吃饭300 ");
}

TEST_F(TransactionFormPageTest, AnAmountFromTheAiLineIsShownAndSavedAsTyped)
{
    TransactionFormSheet *sheet = open();
    sheet->chooseAccount(QStringLiteral("a1"));
    ctx.server.onJson("POST", "/ai/parse-transaction", 200,
                      QJsonObject{{"amount", 2.675}, {"direction", "expense"}, {"source", "规则"}});
    sheet->aiField()->setText("请张三吃饭2.675");
    sheet->aiButton()->click();
    ASSERT_TRUE(test::spinUntil([&] { return !sheet->isParsing() && !bars.isEmpty(); }));
    // An amount with more than two decimals keeps its digits, while a whole one is padded, as 300
    // to "300.00" in the test above. Cutting 2.675 to two places would also change what is saved.
    EXPECT_EQ(sheet->amountField()->text(), "2.675");
    save(sheet);
    EXPECT_EQ(lastBody("POST").value("amount"), QJsonValue(2.675));
}

TEST_F(TransactionFormPageTest, AiRepliesOfTheWrongShapeApplyNothing)
{
    TransactionFormSheet *sheet = open();
    // An amount given as text, people given as a single string, and an array in place of an
    // object. The first two also carry "income", and the second a valid amount, so a reply that
    // was applied in part before the bad field was noticed would show in the direction or the
    // amount.
    const QList<QByteArray> replies{R"({"amount":"300","direction":"income"})",
                                    R"({"amount":5,"person_ids":"p1","direction":"income"})", R"([1,2])"};
    for (const QByteArray &reply : replies) {
        SCOPED_TRACE(reply.toStdString());
        bars.clear();
        ctx.server.on("POST", "/ai/parse-transaction", RestReply::json(200, reply));
        sheet->aiField()->setText("x");
        sheet->aiButton()->click();
        ASSERT_TRUE(test::spinUntil([&] { return !sheet->isParsing() && !bars.isEmpty(); }));
        EXPECT_EQ(bars.last(), "识别失败：服务器返回数据异常，请稍后重试");
        EXPECT_EQ(sheet->direction(), "expense");
        EXPECT_EQ(sheet->amountField()->text(), "");
    }
    bars.clear();
    // For a 500 the user gets a general message, and the detail sent by the server isn't shown.
    // The field still holds the "x" from the loop, so the click does send a request.
    ctx.server.onJson("POST", "/ai/parse-transaction", 500, QJsonObject{{"detail", "模型不可用"}});
    sheet->aiButton()->click();
    ASSERT_TRUE(test::spinUntil([&] { return !sheet->isParsing() && !bars.isEmpty(); }));
    EXPECT_EQ(bars.last(), "识别失败：操作失败，请稍后重试");
    // A transfer reply leaves the direction; blank lines send nothing.
    ctx.server.onJson("POST", "/ai/parse-transaction", 200,
                      QJsonObject{{"direction", "transfer"}, {"amount", 0}, {"source", "ai"}});
    bars.clear();
    sheet->aiButton()->click();
    ASSERT_TRUE(test::spinUntil([&] { return !sheet->isParsing() && !bars.isEmpty(); }));
    // A reply can't turn the form into a transfer, though it still counts as recognised.
    EXPECT_EQ(sheet->direction(), "expense");
    EXPECT_EQ(bars.last(), "AI 已识别（AI），请确认后保存");
    const int sent = ctx.server.count("POST", "/ai/parse-transaction");
    sheet->aiField()->setText("   ");
    sheet->aiButton()->click();
    // Checked straight after the click without waiting, because a blank line must not even begin
    // to parse. The count of requests then has to be the same as before.
    EXPECT_FALSE(sheet->isParsing());
    EXPECT_EQ(ctx.server.count("POST", "/ai/parse-transaction"), sent);
}

TEST_F(TransactionFormPageTest, ALateAiReplyAfterTheSheetClosedChangesNothing)
{
    RestReply slow = RestReply::json(200, R"({"amount":99,"direction":"income","note":"晚到"})");
    // Long enough for the page to be closed before the reply arrives.
    slow.delayMs = 100;
    ctx.server.on("POST", "/ai/parse-transaction", slow);
    TransactionFormSheet *sheet = open();
    sheet->aiField()->setText("工资99");
    sheet->aiButton()->click();
    ASSERT_TRUE(sheet->isParsing());
    page->appBar()->backButton()->click();  // not in a navigator: the page stays, closed
    EXPECT_EQ(closes, 1);
    // The sheet still exists, since the closed page isn't deleted here, so it can be asked when
    // the late reply has come in. That one request was sent shows that the reply was dropped and
    // not simply missing.
    ASSERT_TRUE(test::spinUntil([&] { return !sheet->isParsing(); }));
    EXPECT_EQ(ctx.server.count("POST", "/ai/parse-transaction"), 1);
    EXPECT_EQ(sheet->direction(), "expense");
    EXPECT_EQ(sheet->noteField()->text(), "");
    EXPECT_EQ(sheet->amountField()->text(), "");
    EXPECT_TRUE(bars.isEmpty());
}

TEST_F(TransactionFormPageTest, TheLinkedPersonAndTheBalanceShowWholeInTheirColours)
{
    test::AppLook look;
    const Transaction record(QJsonObject{{"id", "t1"},
                                         {"direction", "expense"},
                                         {"amount", 3},
                                         {"date", "2024-03-01"},
                                         {"person_ids", QJsonArray{"p1"}},
                                         {"account_id", "a1"}});
    for (int width : {1280, 600}) {
        SCOPED_TRACE(width);
        // The window is resized before open(), which gives the new page the window's size.
        window.resize(width, 900);
        TransactionFormSheet *sheet = open(record);
        // open() waits only for the accounts. The persons arrive separately, and the chip for p1
        // depends on them.
        ASSERT_TRUE(test::spinUntil([&] { return !stores->persons().loadedPersons().isEmpty(); }));
        ASSERT_TRUE(test::settle());
        // The chip stands whole inside the people field.
        auto *people = sheet->findChild<QPushButton *>(QStringLiteral("peopleField"));
        auto *chips = sheet->findChild<ChipRow *>(QStringLiteral("personChips"));
        ASSERT_EQ(chips->chips().size(), 1);
        InputChip *chip = chips->chips().first();
        // The chip's own position is relative to the row it sits in, so it is mapped to the people
        // field before the two rectangles are compared.
        const QRect inField(chip->mapTo(people, QPoint(0, 0)), chip->size());
        EXPECT_TRUE(people->rect().contains(inField))
            << inField.y() << "+" << inField.height() << " in " << people->height();
        EXPECT_TRUE(chips->rect().contains(chip->geometry()));
        // "余额 ¥…" paints in the balance green, also inside the field's button.
        QLabel *balance = balanceLabel(sheet);
        ASSERT_NE(balance, nullptr);
        EXPECT_EQ(balance->text(), QStringLiteral("余额 ¥100.50"));
        EXPECT_TRUE(test::paintsIn(balance, st::moneyForm.balance.color.color()));
    }
}
