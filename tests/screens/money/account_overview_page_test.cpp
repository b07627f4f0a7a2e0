/*
 * Drives the account list page and its add/edit sheet through their widgets, with a fake server
 * supplying the replies and recording the requests. The fixture signs in, shows a navigator and
 * registers default replies. Each test then overrides the replies it cares about, opens the page,
 * acts on buttons or card signals, and checks both the text on screen and the JSON that was sent.
 * Work finishes asynchronously, so the tests poll a condition before they look at a result. A
 * reply must be registered before the action that requests it.
 */
#include "providers/app_stores.h"
#include "providers/person_provider.h"
#include "providers/transaction_provider.h"
#include "screens/money/account_form_sheet.h"
#include "screens/money/account_overview_page.h"
#include "screens/money/account_statement_screen.h"
#include "screens/money/account_type_field.h"
#include "screens/people/person_select_field.h"
#include "services/app_services.h"
#include "services/local_database.h"
#include "services/person_service.h"
#include "services/transaction_service.h"
#include "widgets/async_submit_button.h"
#include "widgets/confirm_dialog.h"
#include "widgets/navigator.h"
#include "widgets/offline_banner.h"
#include "widgets/swipe_row.h"
#include "widgets/text_form_field.h"
#include "widgets/toast_host.h"
#include "widgets/type_field.h"

#include "support/async_test.h"
#include "support/dialog_window.h"
#include "support/person_records.h"
#include "support/qt_printers.h"
#include "support/screen_fixture.h"
#include "support/settle.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace {

// The three accounts cover different gaps. a1 is plain, a2 is negative and has an icon, and a3 has
// an empty name, a linked person and no balance key. Their total is 500 - 120.5 + 0 = 379.50.
// Several tests pick cards by position, so the order matters: card 2 must stay a3.
const QJsonArray kAccounts{
    QJsonObject{{"id", "a1"}, {"user_id", "u1"}, {"name", "钱包"}, {"account_type", "cash"}, {"balance", 500}},
    QJsonObject{{"id", "a2"},
                {"user_id", "u1"},
                {"name", "信用卡"},
                {"account_type", "credit"},
                {"balance", -120.5},
                {"icon", "🏦"}},
    QJsonObject{{"id", "a3"},
                {"user_id", "u1"},
                {"name", ""},
                {"account_type", "iou"},
                {"person_id", "p1"},
                {"initial_balance", 12.5},
                {"initial_date", "2024-03-05"}},
};

// Holds the page under test and the helpers that open it, read its cards and drive its form. The
// clock is fixed at 14 March 2026, 15:00.
class AccountOverviewPageTest : public ScreenFixture {
protected:
    AccountOverviewPageTest() : ScreenFixture(QDateTime(QDate(2026, 3, 14), QTime(15, 0)))
    {
        signIn();
        showNavigator(600, 900);
        // These defaults are in place before any page is opened. The empty person list means that
        // the iou account starts without a name for p1.
        ctx.server.onJson("GET", "/accounts/", 200, kAccounts);
        ctx.server.onJson("GET", "/persons/", 200, QJsonObject{{"items", QJsonArray{}}, {"total", 0}});
    }

    // Pushes a new page and waits for its first load. Tests that loop call this repeatedly, so
    // page refers to the newest one. The check is an EXPECT because gtest's ASSERT macros cannot
    // be used in a function that returns a value.
    AccountOverviewPage *open()
    {
        page = new AccountOverviewPage(*stores);
        nav->push(page);
        EXPECT_TRUE(test::spinUntil([&] { return !page->isLoading(); }));
        return page;
    }

    // Looks the label up by object name on every call and keeps no pointer. It can therefore be
    // polled while the page replaces its cards. The index must be within cards(), and the label
    // must exist.
    QString cardText(int i, const char *name) const
    {
        return page->cards().at(i)->findChild<QLabel *>(QString::fromLatin1(name))->text();
    }
    QColor balanceColor(int i) const
    {
        return page->cards()
            .at(i)
            ->findChild<QLabel *>(QStringLiteral("accountBalance"))
            ->palette()
            .color(QPalette::WindowText);
    }

    // A negative card index opens the create form through the add button; any other index opens
    // the edit form of that card. The sheet appears later, so it is polled for, and null is
    // returned if it does not show up in time.
    AccountFormSheet *openForm(int card = -1)
    {
        if (card < 0)
            page->addButton()->click();
        else
            Q_EMIT page->cards().at(card)->actionTriggered(QStringLiteral("edit"));
        AccountFormSheet *sheet = nullptr;
        test::spinUntil([&] { return (sheet = test::openDialog<AccountFormSheet>(nav.get())) != nullptr; });
        return sheet;
    }

    // Clicks submit and returns the body of the request that results. The method must be POST for
    // a new account or PUT for an edit. The PUT path is fixed to a3, so a test that edits must use
    // an account with that id. Only the request is awaited, not the reply or the closing of the
    // sheet; callers that depend on those wait for them separately.
    QJsonObject submit(AccountFormSheet *sheet, const QByteArray &method)
    {
        // Counted before the click, so that a request sent earlier in the same test is not
        // mistaken for the new one.
        const int before = ctx.server.count(method, method == "POST" ? "/accounts/" : "/accounts/a3");
        sheet->submitButton()->click();
        EXPECT_TRUE(test::spinUntil(
            [&] { return ctx.server.count(method, method == "POST" ? "/accounts/" : "/accounts/a3") > before; }));
        return FakeServer::jsonBody(
            ctx.server.requestsTo(method, method == "POST" ? "/accounts/" : "/accounts/a3").last());
    }

    // The base class is constructed before this initializer runs, so ctx already exists here.
    LocalDatabase &db = ctx.database();
    AccountOverviewPage *page = nullptr;
};

}  // namespace

TEST_F(AccountOverviewPageTest, TotalAndCardsInCents)
{
    open();
    // 50000 - 12050 + 0 = 37950 cents.
    EXPECT_EQ(page->totalCents(), 37950);
    EXPECT_EQ(page->totalLabel()->text(), QStringLiteral("¥379.50"));
    ASSERT_EQ(page->cards().size(), 3);
    EXPECT_EQ(cardText(0, "accountTitle"), QStringLiteral("钱包"));
    EXPECT_EQ(cardText(0, "accountSubtitle"), QStringLiteral("现金"));
    EXPECT_EQ(cardText(1, "accountBalance"), QStringLiteral("¥-120.50"));
    EXPECT_EQ(balanceColor(1), QColor(211, 47, 47));
    // An empty name is replaced by a placeholder title, and the missing balance key counts as
    // zero.
    EXPECT_EQ(cardText(2, "accountTitle"), QStringLiteral("未命名账户"));
    EXPECT_EQ(cardText(2, "accountBalance"), QStringLiteral("¥0.00"));
    // Zero takes the green colour, not the red of the negative card.
    EXPECT_EQ(balanceColor(2), QColor(56, 142, 60));
    // The iou account names its person once the people store has them.
    EXPECT_EQ(cardText(2, "accountSubtitle"), QStringLiteral("往来"));
    // Only the store changes here and the page is not refreshed, so the subtitle has to follow the
    // store by itself.
    stores->persons().setAll(test::people({QJsonObject{{"id", "p1"}, {"user_id", "u1"}, {"name", "张三"}}}));
    ASSERT_TRUE(test::spinUntil([&] { return cardText(2, "accountSubtitle") == QStringLiteral("往来 · 张三"); }));
    // Tens of cents add up exactly.
    ctx.server.onJson(
        "GET", "/accounts/", 200,
        QJsonArray{QJsonObject{{"id", "b1"}, {"balance", 0.1}}, QJsonObject{{"id", "b2"}, {"balance", 0.2}}});
    page->refreshButton()->click();
    // Loading may not have begun right after the click. The card count, going from 3 to 2, proves
    // that the new list has arrived.
    ASSERT_TRUE(test::spinUntil([&] { return !page->isLoading() && page->cards().size() == 2; }));
    EXPECT_EQ(page->totalLabel()->text(), QStringLiteral("¥0.30"));
}

TEST_F(AccountOverviewPageTest, CachedAccountsShowTheOfflineStateAndNoBalance)
{
    // The cache keeps no balance: a cached account is never shown as ¥0.00.
    db.cacheAccounts({{{"id", "c1"}, {"user_id", "u1"}, {"name", "缓存账户"}, {"is_active", 1}}});
    // One case is a server that answers with an error, the other a request that gets no answer.
    // Both have to fall back to the cached account.
    const std::pair<const char *, RestReply> cases[] = {
        {"rejected", RestReply::json(500, R"({"detail":"boom"})")},
        {"unreachable", RestReply{0, {}, {}, 0, true}},
    };
    for (const auto &[name, reply] : cases) {
        SCOPED_TRACE(name);
        ctx.server.on("GET", "/accounts/", reply);
        open();
        // A widget laid into a shown page shows once the queued show has run.
        ASSERT_TRUE(test::settle());
        ASSERT_EQ(page->cards().size(), 1);
        EXPECT_EQ(cardText(0, "accountTitle"), QStringLiteral("缓存账户"));
        EXPECT_TRUE(page->isOffline());
        auto *banner = page->findChild<OfflineBanner *>(QStringLiteral("accountsOffline"));
        ASSERT_NE(banner, nullptr);
        EXPECT_TRUE(banner->isVisibleTo(page));
        // No total is different from a total of zero: nullopt is shown as ¥--, while an empty list
        // from the server gives ¥0.00.
        EXPECT_EQ(page->totalCents(), std::nullopt);
        EXPECT_EQ(page->totalLabel()->text(), QStringLiteral("¥--"));
        EXPECT_EQ(cardText(0, "accountBalance"), QStringLiteral("¥--"));
        // An unknown balance is grey, neither the green of zero nor the red of a negative amount.
        EXPECT_EQ(balanceColor(0), QColor(117, 117, 117));
    }

    // Back online, its 刷新 shows the server's balances and the banner goes.
    ctx.server.onJson("GET", "/accounts/", 200, kAccounts);
    page->findChild<OfflineBanner *>(QStringLiteral("accountsOffline"))->refreshButton()->click();
    // Three cards can only be the server's list, since the cache holds one account.
    ASSERT_TRUE(test::spinUntil([&] { return !page->isLoading() && page->cards().size() == 3; }));
    EXPECT_FALSE(page->isOffline());
    // The banner has to leave the page's widget tree. Merely hiding it would still let findChild
    // return it.
    EXPECT_EQ(page->findChild<OfflineBanner *>(QStringLiteral("accountsOffline")), nullptr);
    EXPECT_EQ(page->totalLabel()->text(), QStringLiteral("¥379.50"));
}

// Compares the first card with the total for amounts at the edges of rounding and of the integer
// range.
TEST_F(AccountOverviewPageTest, BalancesAreShownFromTheirCentsAndNeverWrap)
{
    struct Case {
        const char *name;
        QJsonArray balances;
        const char *card;
        const char *total;
    };
    // In the first case the plain sum is 3.79, so ¥3.80 shows that rounded cents are added: 268 +
    // 112 = 380. In the second, each amount is 5e18 cents, which fits a signed 64-bit integer
    // (about 9.22e18), but the sum of 1e19 does not. In the last, 1e308 times 100 is beyond even a
    // double.
    const Case cases[] = {
        // Each card rounds as the total adds: 2.675 + 1.115 is 2.68 + 1.12.
        {"half cents", {2.675, 1.115}, "¥2.68", "¥3.80"},
        // Each fits in cents, their sum does not: no figure, not a wrapped one.
        {"sum beyond 64 bits", {5e16, 5e16}, "¥50,000,000,000,000,000.00", "¥--"},
        // Too large for cents on its own: its card and the total show no figure.
        {"amount beyond 64 bits", {1e308, 1.0}, "¥--", "¥--"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QJsonArray accounts;
        for (qsizetype i = 0; i < c.balances.size(); ++i)
            accounts.append(QJsonObject{{"id", QStringLiteral("b%1").arg(i)}, {"balance", c.balances.at(i)}});
        ctx.server.onJson("GET", "/accounts/", 200, accounts);
        open();
        // Must stop the test on a mismatch, because reading card 0 below needs at least one card.
        ASSERT_EQ(page->cards().size(), c.balances.size());
        EXPECT_EQ(cardText(0, "accountBalance"), QString::fromUtf8(c.card));
        EXPECT_EQ(page->totalLabel()->text(), QString::fromUtf8(c.total));
    }
}

TEST_F(AccountOverviewPageTest, EmptyListShowsThePlaceholder)
{
    // Replaces the fixture's reply, so it has to come before open().
    ctx.server.onJson("GET", "/accounts/", 200, QJsonArray{});
    open();
    EXPECT_EQ(page->totalLabel()->text(), QStringLiteral("¥0.00"));
    QStringList texts;
    // findChildren searches the whole tree, so the placeholder lines are found wherever the page
    // nests them.
    for (QLabel *l : page->findChildren<QLabel *>())
        texts << l->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("暂无账户")));
    EXPECT_TRUE(texts.contains(QStringLiteral("点击右上角 + 添加账户")));
}

// Follows the delete action through its three outcomes. The transaction count is requested first.
// A count above zero or a failed request ends in a message, and only a count of zero leads to the
// confirm dialog.
TEST_F(AccountOverviewPageTest, DeleteIsRefusedWhileTransactionsExistOrTheCountFails)
{
    open();
    // Registered from the start, so that a DELETE sent too early would be answered normally and
    // show up in the count below.
    ctx.server.onJson("DELETE", "/accounts/a1", 204, QJsonValue());
    ctx.server.onJson("GET", "/accounts/a1/transaction-count", 200, QJsonObject{{"count", 3}});
    Q_EMIT page->cards().at(0)->actionTriggered(QStringLiteral("delete"));
    ASSERT_TRUE(test::spinUntil([&] { return !bars.isEmpty(); }));
    EXPECT_EQ(bars.last(), QStringLiteral("该账户有 3 条交易记录，无法删除"));

    ctx.server.onJson("GET", "/accounts/a1/transaction-count", 500, QJsonObject{});
    Q_EMIT page->cards().at(0)->actionTriggered(QStringLiteral("delete"));
    // bars keeps the earlier message, so the second refusal is recognised by the size and not by
    // the list being non-empty.
    ASSERT_TRUE(test::spinUntil([&] { return bars.size() == 2; }));
    EXPECT_TRUE(bars.last().startsWith(QStringLiteral("删除失败: ")));
    EXPECT_EQ(test::openDialog<ConfirmDialog>(nav.get()), nullptr);
    // Covers both refusals above: neither may have reached the server.
    EXPECT_EQ(ctx.server.count("DELETE", "/accounts/a1"), 0);

    // No transactions: asked, then deleted and reloaded.
    ctx.server.onJson("GET", "/accounts/a1/transaction-count", 200, QJsonObject{{"count", 0}});
    // Taken after the first load, so that only a reload caused by the delete can raise it.
    const int loads = ctx.server.count("GET", "/accounts/");
    Q_EMIT page->cards().at(0)->actionTriggered(QStringLiteral("delete"));
    ConfirmDialog *confirm = nullptr;
    ASSERT_TRUE(test::spinUntil([&] { return (confirm = test::openDialog<ConfirmDialog>(nav.get())) != nullptr; }));
    confirm->confirmButton()->click();
    ASSERT_TRUE(test::spinUntil([&] { return ctx.server.count("GET", "/accounts/") > loads && !page->isLoading(); }));
    EXPECT_EQ(ctx.server.count("DELETE", "/accounts/a1"), 1);
}

// Submits the create form twice, first with input that must be rejected and then with valid input.
TEST_F(AccountOverviewPageTest, CreateSendsTheGivenFieldsAndReloads)
{
    open();
    ctx.server.onJson("POST", "/accounts/", 201, QJsonObject{{"id", "n1"}, {"name", "工资卡"}});
    AccountFormSheet *sheet = openForm();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->title(), QStringLiteral("新增账户"));
    EXPECT_EQ(sheet->balanceField()->text(), QStringLiteral("0.00"));
    EXPECT_EQ(sheet->submitButton()->text(), QStringLiteral("创建账户"));
    // The person field belongs to type iou only, and a new form does not start with that type.
    EXPECT_FALSE(sheet->personField()->isVisibleTo(sheet));

    // A blank name and an unreadable balance send nothing.
    sheet->nameField()->setText(QStringLiteral("   "));
    // Has the form of a number but exceeds the range of a double, so it must be refused like any
    // other unreadable text.
    sheet->balanceField()->setText(QStringLiteral("1e999"));
    sheet->submitButton()->click();
    ASSERT_TRUE(test::spinUntil([&] { return !sheet->nameField()->errorText().isEmpty(); }));
    EXPECT_EQ(sheet->nameField()->errorText(), QStringLiteral("请输入账户名称"));
    // Read without another wait, so both fields have to be validated in the same pass; the name
    // error must not hide this one.
    EXPECT_EQ(sheet->balanceField()->errorText(), QStringLiteral("请输入有效的金额"));
    EXPECT_EQ(ctx.server.count("POST", "/accounts/"), 0);

    sheet->nameField()->setText(QStringLiteral(" 工资卡 "));
    // Empty is allowed, unlike unreadable text: a create sends it as null.
    sheet->balanceField()->setText(QString());
    // Emits the field's own signal in place of a choice in the combo box, so the sheet reacts
    // without the list being opened.
    Q_EMIT sheet->typeField()->changed(QStringLiteral("bank"));
    const int loads = ctx.server.count("GET", "/accounts/");
    const QJsonObject body = submit(sheet, "POST");
    // The whole object is compared, so an extra key fails too. Person and date were not given and
    // must be absent, not null.
    EXPECT_EQ(body,
              (QJsonObject{{"name", QStringLiteral("工资卡")},
                           {"account_type", "bank"},
                           {"initial_balance", QJsonValue::Null}}));
    ASSERT_TRUE(test::spinUntil([&] { return ctx.server.count("GET", "/accounts/") > loads; }));
    // Checked without a wait: the sheet must already be gone when the reload request goes out.
    EXPECT_EQ(test::openDialog<AccountFormSheet>(nav.get()), nullptr);
}

// Type iou brings in the person field, and a negative opening balance is accepted.
TEST_F(AccountOverviewPageTest, CreateOfAnIouAccountSendsItsPersonAndDate)
{
    open();
    ctx.server.onJson("POST", "/accounts/", 201, QJsonObject{{"id", "n1"}});
    AccountFormSheet *sheet = openForm();
    sheet->nameField()->setText(QStringLiteral("张三往来"));
    sheet->balanceField()->setText(QStringLiteral("-20.5"));
    Q_EMIT sheet->typeField()->changed(QStringLiteral("iou"));
    EXPECT_TRUE(sheet->personField()->isVisibleTo(sheet));
    // The signal carries the id directly, because the person list in this test is empty and offers
    // nothing to pick.
    Q_EMIT sheet->personField()->changed(QStringLiteral("p1"));
    sheet->setInitialDate(QDate(2026, 1, 2));
    EXPECT_EQ(sheet->dateButton()->text(), QStringLiteral("2026-01-02"));
    EXPECT_EQ(submit(sheet, "POST"),
              (QJsonObject{{"name", QStringLiteral("张三往来")},
                           {"account_type", "iou"},
                           {"initial_balance", -20.5},
                           {"person_id", "p1"},
                           {"initial_date", "2026-01-02"}}));
}

// Saves the same account twice: first changing only the name, then changing the type and removing
// the balance and the date.
TEST_F(AccountOverviewPageTest, EditUnlinksThePersonAndSendsOnlyWhatIsGiven)
{
    open();
    ctx.server.onJson("PUT", "/accounts/a3", 200, QJsonObject{{"id", "a3"}});
    // Card 2 is a3, the account whose path submit() watches.
    AccountFormSheet *sheet = openForm(2);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->title(), QStringLiteral("编辑账户"));
    EXPECT_EQ(sheet->submitButton()->text(), QStringLiteral("保存修改"));
    EXPECT_EQ(sheet->balanceField()->text(), QStringLiteral("12.50"));
    EXPECT_EQ(sheet->personId(), QStringLiteral("p1"));
    EXPECT_EQ(sheet->dateButton()->text(), QStringLiteral("2024-03-05"));
    // The stored name is empty and the form rejects a blank name, so one has to be entered before
    // saving.
    sheet->nameField()->setText(QStringLiteral("往来账"));

    // Unchanged: the person stays linked, balance and date are sent as they are.
    EXPECT_EQ(submit(sheet, "PUT"),
              (QJsonObject{{"name", QStringLiteral("往来账")},
                           {"account_type", "iou"},
                           {"person_id", "p1"},
                           {"initial_balance", 12.5},
                           {"initial_date", "2024-03-05"}}));

    // submit() returns once the request is counted. Without this wait, openForm() could find the
    // old sheet still open or use a card that the reload is about to replace.
    ASSERT_TRUE(test::spinUntil([&] {
        return test::openDialog<AccountFormSheet>(nav.get()) == nullptr && !page->isLoading()
            && page->cards().size() == 3;
    }));
    // The list reply is unchanged, so the second form starts again from p1, 12.5, the old date and
    // an empty name.
    sheet = openForm(2);
    ASSERT_NE(sheet, nullptr);
    sheet->nameField()->setText(QStringLiteral("往来账"));
    Q_EMIT sheet->typeField()->changed(QStringLiteral("bank"));
    EXPECT_FALSE(sheet->personField()->isVisibleTo(sheet));
    // An edit leaves the key out for an empty balance, whereas a create sends null.
    sheet->balanceField()->setText(QString());
    sheet->dateClearButton()->click();
    // No type iou: the person is unlinked; no balance: none sent; a removed date is cleared.
    EXPECT_EQ(submit(sheet, "PUT"),
              (QJsonObject{{"name", QStringLiteral("往来账")},
                           {"account_type", "bank"},
                           {"person_id", QJsonValue::Null},
                           {"initial_date", QJsonValue::Null}}));
}

TEST_F(AccountOverviewPageTest, EditingKeepsEveryDecimalOfTheInitialBalance)
{
    // The form shows what is stored, so saving it unchanged sends the same number.
    const std::pair<double, const char *> cases[] = {{12.345, "12.345"}, {-0.005, "-0.005"}, {300, "300.00"}};
    // At least two decimals are shown and further ones are kept: 300 becomes 300.00, while 12.345
    // stays as it is. Rounding to cents would lose the third decimal of the first two values.
    for (const auto &[stored, shown] : cases) {
        SCOPED_TRACE(shown);
        ctx.server.onJson("GET", "/accounts/", 200,
                          QJsonArray{QJsonObject{
                              {"id", "a3"}, {"name", "银行"}, {"account_type", "bank"}, {"initial_balance", stored}}});
        ctx.server.onJson("PUT", "/accounts/a3", 200, QJsonObject{{"id", "a3"}});
        open();
        AccountFormSheet *sheet = openForm(0);
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->balanceField()->text(), QString::fromUtf8(shown));
        // Filled in, each field still shows what it is.
        for (TextFormField *field : {sheet->nameField(), sheet->balanceField()}) {
            auto *caption = field->findChild<QLabel *>(QStringLiteral("fieldCaption"));
            ASSERT_NE(caption, nullptr);
            EXPECT_EQ(caption->text(), field->edit()->accessibleName());
            EXPECT_TRUE(caption->isVisibleTo(field));
        }
        // Compared as an exact number, so a value altered on its way through the text field fails.
        EXPECT_EQ(submit(sheet, "PUT").value("initial_balance"), QJsonValue(stored));
        // The sheet must be closed before the next round, or openForm() could return this one
        // again.
        ASSERT_TRUE(test::spinUntil([&] { return test::openDialog<AccountFormSheet>(nav.get()) == nullptr; }));
    }
}

// A rejected save must leave the user's input in place and the form ready for another attempt.
TEST_F(AccountOverviewPageTest, FailedSaveKeepsTheSheetOpen)
{
    open();
    ctx.server.onJson("POST", "/accounts/", 422, QJsonObject{{"detail", "名称重复"}});
    AccountFormSheet *sheet = openForm();
    QStringList sheetBars;
    // Connected before submitting so that no message is missed. The message may appear on the
    // sheet's own host or on the page's, and either is accepted.
    QObject::connect(ToastHost::of(sheet), &ToastHost::barShown, [&](const QString &m) { sheetBars << m; });
    sheet->nameField()->setText(QStringLiteral("钱包"));
    submit(sheet, "POST");
    ASSERT_TRUE(test::spinUntil([&] { return !sheetBars.isEmpty() || !bars.isEmpty(); }));
    const QString shown = sheetBars.isEmpty() ? bars.last() : sheetBars.last();
    // The server's detail text is not shown; the user gets the general message.
    EXPECT_EQ(shown, QStringLiteral("保存失败: 操作失败，请稍后重试"));
    // The same pointer is expected, not merely some open sheet, so closing and reopening the form
    // would fail.
    EXPECT_EQ(test::openDialog<AccountFormSheet>(nav.get()), sheet);
    EXPECT_FALSE(sheet->isSaving());
    EXPECT_EQ(sheet->nameField()->text(), QStringLiteral("钱包"));
    sheet->dismiss();
}

TEST_F(AccountOverviewPageTest, TapOpensTheStatement)
{
    open();
    // The statement page starts loading when it is pushed, so its reply has to be ready before the
    // tap.
    ctx.server.onJson("GET", "/accounts/a2/statement", 200, QJsonObject{});
    Q_EMIT page->cards().at(1)->activated();
    // Read right after the signal without a wait, so the push has to happen within the emit. The
    // cast gives null if another kind of page is on top.
    auto *statement = qobject_cast<AccountStatementScreen *>(nav->currentPage());
    ASSERT_NE(statement, nullptr);
    EXPECT_EQ(statement->title(), QStringLiteral("🏦 信用卡 流水"));
    // Lets the statement request finish before the fixture is torn down; its outcome is not
    // checked here.
    test::spinUntil([&] { return !statement->isLoading(); });
}
