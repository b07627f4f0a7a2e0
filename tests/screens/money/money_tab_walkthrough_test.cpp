// A walk through the money tab against the development server, saving a
// screenshot of each step. Runs only when QUILLMOSS_SHOT_DIR names a folder.
#include "config/server_config.h"
#include "dev_server.h"
#include "providers/app_stores.h"
#include "providers/auth_provider.h"
#include "providers/person_provider.h"
#include "providers/transaction_provider.h"
#include "screens/money/account_picker_sheet.h"
#include "screens/money/category_picker_sheet.h"
#include "screens/money/new_account_dialog.h"
#include "screens/money/transaction_form_page.h"
#include "screens/money/transaction_form_sheet.h"
#include "screens/money/transaction_screen.h"
#include "screens/people/person_profile_screen.h"
#include "services/app_services.h"
#include "services/person_service.h"
#include "services/task_service.h"
#include "services/transaction_service.h"
#include "utils/detached_task.h"
#include "utils/json/json_value.h"
#include "widgets/async_submit_button.h"
#include "widgets/confirm_dialog.h"
#include "widgets/floating_action_button.h"
#include "widgets/navigator.h"
#include "widgets/swipe_list_view.h"
#include "widgets/text_form_field.h"

#include "support/async_test.h"
#include "support/dialog_window.h"
#include "support/settle_for_shot.h"
#include "support/test_context.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// Not a ScreenFixture: it runs against the development server, on the system clock.
class MoneyTabWalkthrough : public testing::TestWithParam<int> {
protected:
    // The order of the steps matters. The server has to run before the base URL can point at it,
    // the login needs that URL and the added user, and the accounts are created with the login's
    // token in place. The screen comes last, so its first load already finds the accounts and the
    // person.
    void SetUp() override
    {
        dir = qEnvironmentVariable("QUILLMOSS_SHOT_DIR");
        // GTEST_SKIP leaves SetUp here, but googletest still calls TearDown. nav is null then, and
        // deleting null does nothing.
        if (dir.isEmpty())
            GTEST_SKIP() << "QUILLMOSS_SHOT_DIR not set";
        QDir().mkpath(dir);
        ASSERT_NE(dev.start(), 0);
        ASSERT_TRUE(ServerConfig::setBaseUrl(dev.baseUrl()));
        userId = dev.addUser("moss_user", "secret123");
        zhang = dev.addRecord(userId, "persons", {{"name", "张三"}, {"company", "Moss"}});
        auto auth = std::make_unique<AuthProvider>(*ctx.preferences);
        test::await(auth->login("moss_user", "secret123"));
        // The token is checked before the move below, because auth is null once AppStores has
        // taken it over.
        ASSERT_TRUE(auth->token());
        stores = std::make_unique<AppStores>(ctx.services(), *ctx.preferences, std::move(auth));
        test::await(ctx.services().transactions().createAccount("现金", "cash", 1000.0));
        test::await(ctx.services().transactions().createAccount("招商银行", "bank", 5000.0));
        // This account takes the id of the person record added above, so that record must exist
        // first.
        test::await(ctx.services().transactions().createAccount("张三往来", "iou", 0.0, zhang.value("id").toString()));
        test::await(stores->persons().loadPersons());

        // The route builder only hands out blank widgets, because the walk pushes its screens as
        // ready-made widgets and not by route name.
        nav = new Navigator([](const QString &) { return new QWidget; });
        nav->resize(GetParam(), 800);
        nav->show();
        screen = new TransactionScreen(*stores);
        nav->push(screen);
        settle();
    }
    void TearDown() override
    {
        // The widgets go first, while the stores, services and server they use still exist as
        // members. The settle after it lets work that was still running finish before those
        // members are destroyed.
        delete nav;
        EXPECT_TRUE(test::settle());
    }

    // Waits for the screen and the transaction store separately, since either one may still be
    // loading when the other is done.
    void settle()
    {
        test::spinUntil([&] { return !screen->isLoading() && !stores->transactions().isLoading(); });
        EXPECT_TRUE(test::settle());
    }

    // Builds names such as "1280-01-empty.png" inside dir, so the two widths don't overwrite each
    // other's pictures. Without a widget it grabs the whole top-level window that nav belongs to.
    void shot(const QString &name, QWidget *what = nullptr)
    {
        EXPECT_TRUE(test::settleForShot());
        QWidget *w = what ? what : nav->window();
        w->grab().save(QStringLiteral("%1/%2-%3.png").arg(dir).arg(GetParam()).arg(name));
    }

    // Returns the sheet only when accounts are loaded and a default category is set. A caller that
    // went on earlier could look up an account id that isn't there yet, or have its own choices
    // overtaken by the default.
    TransactionFormSheet *openNew()
    {
        screen->addButton()->click();
        EXPECT_TRUE(test::spinUntil([&] { return qobject_cast<TransactionFormPage *>(nav->currentPage()); }));
        auto *page = qobject_cast<TransactionFormPage *>(nav->currentPage());
        test::spinUntil([&] { return !stores->transactions().accounts().isEmpty() && page->sheet()->categoryId(); });
        EXPECT_TRUE(test::settle());
        return page->sheet();
    }

    // The return to the money screen is the sign that the save went through: a form that fails its
    // checks stays open, and the wait then reports a failure. The list and totals are read only
    // after settle().
    void save(TransactionFormSheet *sheet)
    {
        sheet->saveButton()->click();
        EXPECT_TRUE(test::spinUntil([&] { return nav->currentPage() == screen; }));
        settle();
    }

    // The account ids come from the server and differ from run to run, so the walk finds them by
    // name. An unknown name gives an empty string.
    QString accountId(const QString &name)
    {
        for (const Account &a : stores->transactions().accounts())
            if (a.name() == name)
                return a.id();
        return {};
    }

    TestContext ctx;
    DevServer dev;
    std::unique_ptr<AppStores> stores;
    QString dir;
    QString userId;
    QJsonObject zhang;
    // A raw pointer that the fixture owns: TearDown deletes it, and it stays null when SetUp
    // skips.
    Navigator *nav = nullptr;
    TransactionScreen *screen = nullptr;
};

}  // namespace

TEST_P(MoneyTabWalkthrough, RecordsEditsAndDeletes)
{
    shot("01-empty");

    // An expense linked to a person, read from one line.
    TransactionFormSheet *sheet = openNew();
    sheet->aiField()->setText("请张三吃饭300");
    sheet->aiButton()->click();
    // The end of parsing alone isn't enough. The person must be linked too, since the dossier at
    // the end is opened for him.
    ASSERT_TRUE(test::spinUntil([&] { return !sheet->isParsing() && !sheet->personIds().isEmpty(); }));
    // The line names no account, so one is chosen by hand before saving.
    sheet->chooseAccount(accountId("现金"));
    shot("02-expense-form");
    // The pick is started without waiting for its result, which leaves the test free to photograph
    // and dismiss the picker while it is open.
    startDetached([sheet]() { return sheet->pickCategory(); }, "probe");
    ASSERT_TRUE(test::spinUntil([&] { return test::openDialog<CategoryPickerSheet>(nav) != nullptr; }));
    shot("03-category-picker");
    test::openDialog<CategoryPickerSheet>(nav)->dismiss();
    ASSERT_TRUE(test::spinUntil([&] { return test::openDialog<CategoryPickerSheet>(nav) == nullptr; }));
    ASSERT_TRUE(test::settleForShot());
    startDetached([sheet]() { return sheet->pickAccount(); }, "probe");
    ASSERT_TRUE(test::spinUntil([&] { return test::openDialog<AccountPickerSheet>(nav) != nullptr; }));
    shot("04-account-picker");
    test::openDialog<AccountPickerSheet>(nav)->newButton()->click();
    ASSERT_TRUE(test::spinUntil([&] { return test::openDialog<NewAccountDialog>(nav) != nullptr; }));
    test::openDialog<NewAccountDialog>(nav)->chooseType("iou");
    shot("05-new-account");
    test::openDialog<NewAccountDialog>(nav)->cancelButton()->click();
    ASSERT_TRUE(test::spinUntil([&] { return test::openDialog<NewAccountDialog>(nav) == nullptr; }));
    // Cancelling the new account dialog closes only that dialog. The account picker beneath it is
    // still open and has to be dismissed on its own.
    ASSERT_NE(test::openDialog<AccountPickerSheet>(nav), nullptr);
    test::openDialog<AccountPickerSheet>(nav)->dismiss();
    ASSERT_TRUE(test::spinUntil([&] { return test::openDialog<AccountPickerSheet>(nav) == nullptr; }));
    ASSERT_TRUE(test::settleForShot());
    save(sheet);

    // An income and a transfer.
    sheet = openNew();
    sheet->directionButton("income")->click();
    sheet->amountField()->setText("8000");
    sheet->chooseAccount(accountId("招商银行"));
    sheet->noteField()->setText("三月工资");
    save(sheet);
    sheet = openNew();
    sheet->directionButton("transfer")->click();
    sheet->amountField()->setText("500");
    // The two accounts must differ, as taking the same account for both sides clears the receiving
    // one.
    sheet->chooseAccount(accountId("招商银行"));
    sheet->chooseTargetAccount(accountId("现金"));
    shot("06-transfer-form");
    save(sheet);
    shot("07-three-recorded");

    // Edit the income.
    QString income;
    // The server gives out the ids, so the record is found by its direction. Only one income
    // exists at this point.
    for (const Transaction &t : stores->transactions().transactions())
        if (jStr(t.value("direction")) == "income")
            income = t.id();
    SwipeListView *list = screen->listView();
    // The row slides open, and it is fully open once its offset equals the pane width. Only then
    // do the action buttons stand where press() will click.
    const auto openRow = [&](const QString &id) {
        const QModelIndex index = screen->indexFor(id);
        list->openRow(index);
        EXPECT_TRUE(test::spinUntil([&] { return list->offsetOf(index) == list->paneWidth(); }));
    };
    // Sends a real mouse click to the middle of the action's rectangle. The index is looked up by
    // id on each call and not kept, because a save in between reloads the list.
    const auto press = [&](const QString &id, const QString &key) {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->actionRect(screen->indexFor(id), key).center());
    };
    openRow(income);
    shot("08-row-open");
    press(income, QStringLiteral("edit"));
    ASSERT_TRUE(test::spinUntil([&] { return qobject_cast<TransactionFormPage *>(nav->currentPage()); }));
    sheet = qobject_cast<TransactionFormPage *>(nav->currentPage())->sheet();
    sheet->amountField()->setText("8500");
    save(sheet);

    // Delete the transfer.
    QString transfer;
    for (const Transaction &t : stores->transactions().transactions())
        if (jStr(t.value("direction")) == "transfer")
            transfer = t.id();
    openRow(transfer);
    press(transfer, QStringLiteral("delete"));
    ASSERT_TRUE(test::spinUntil([&] { return test::openDialog<ConfirmDialog>(nav) != nullptr; }));
    shot("09-delete-confirm");
    test::openDialog<ConfirmDialog>(nav)->confirmButton()->click();
    // The row has to be gone first, then settle() waits for the reload, so the totals below are
    // read from fresh data.
    ASSERT_TRUE(test::spinUntil([&] { return !screen->rowFor(transfer); }));
    settle();
    shot("10-after-delete");
    // The income was recorded as 8000 and edited to 8500, and the expense is the 300 read from the
    // line. The transfer of 500 is deleted and counts in neither.
    EXPECT_EQ(screen->incomeText(), "8,500.00");
    EXPECT_EQ(screen->expenseText(), "300.00");

    // The person's dossier counts the same expense.
    auto *dossier = new PersonProfileScreen(*stores, Person(zhang));
    nav->push(dossier);
    ASSERT_TRUE(test::spinUntil([&] { return !dossier->isLoading(); }));
    shot("11-dossier");
}

// Each width is a test of its own with a new fixture, so it starts its own server with fresh
// accounts and records, and the expected totals hold for both.
INSTANTIATE_TEST_SUITE_P(Widths, MoneyTabWalkthrough, testing::Values(1280, 600));
