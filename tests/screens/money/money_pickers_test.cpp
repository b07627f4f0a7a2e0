/*
 * Checks the sheets where a booking's category or account is chosen, and the dialogs opened from
 * them to create a new one. The fixture answers from a fake server and gives the sheets a visible
 * parent window. Tests of contents build a sheet directly and read its state, while tests of a
 * result start pick() or ask(), spin the event loop until the dialog is open, act on it and wait
 * for the task. Creating something posts it and then reloads the list, so those tests set the POST
 * reply first and afterwards look at the recorded requests. The layout tests let the widgets
 * settle before measuring them.
 */
#include "models/account_types.h"
#include "providers/app_stores.h"
#include "providers/transaction_provider.h"
#include "screens/money/account_picker_sheet.h"
#include "screens/money/category_picker_sheet.h"
#include "screens/money/new_account_dialog.h"
#include "screens/people/person_select_field.h"
#include "services/app_services.h"
#include "services/local_database.h"
#include "services/transaction_service.h"
#include "widgets/text_form_field.h"
#include "widgets/text_prompt_dialog.h"
#include "widgets/theme/metrics.h"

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

namespace {

// The default parent is a JSON null, which makes a top-level category.
TransactionCategory cat(const QString &id, const QString &name, const QString &direction = QStringLiteral("expense"),
                        const QJsonValue &parent = QJsonValue::Null)
{
    return TransactionCategory(
        QJsonObject{{"id", id}, {"name", name}, {"direction", direction}, {"parent_id", parent}});
}

// The default balance is a JSON null, not undefined, so the key is still inserted and the
// account's balance counts as not known. Only an undefined value would leave the key out.
Account account(const QString &id, const QString &name, const QString &type, const QJsonValue &balance = {})
{
    QJsonObject o{{"id", id}, {"name", name}, {"account_type", type}};
    if (!balance.isUndefined())
        o.insert("balance", balance);
    return Account(o);
}

// Holds the window the sheets open over and a small tree of categories. The window is destroyed
// before the stores and the server of the base class, so sheets still parented to it go first.
class MoneyPickersTest : public ScreenFixture {
protected:
    // Signs in and shows the window before a test opens anything over it. recordBars() collects
    // the messages shown there, which the failure test reads from bars.
    MoneyPickersTest()
    {
        signIn();
        window.resize(480, 900);
        window.show();
        recordBars(&window);
        // The lists are empty for every reload. A newly created category or account is therefore
        // not in the reloaded list, and the tests prove that it is returned from the POST reply.
        ctx.server.onJson("GET", "/transaction-categories/", 200, QJsonArray{});
        ctx.server.onJson("GET", "/accounts/", 200, QJsonArray{});
    }

    // Two parents with children, and a leaf whose name is empty. It must be declared before top,
    // which is built from it.
    const QList<TransactionCategory> all{
        cat("food", "餐饮"), cat("lunch", "午餐", "expense", "food"), cat("dinner", "晚餐", "expense", "food"),
        cat("car", "交通"),  cat("fuel", "加油", "expense", "car"),   cat("misc", "")};
    // The categories without a parent, by their place in the list above.
    const QList<TransactionCategory> top{all.at(0), all.at(3), all.at(5)};

    LocalDatabase &db = ctx.database();
    QWidget window;
};

}  // namespace

TEST_F(MoneyPickersTest, TheFilterKeepsAParentForItsChildAndShowsAllItsChildren)
{
    // Built without pick() and never shown, since the rows and their state can be read straight
    // from the sheet.
    auto *sheet = new CategoryPickerSheet(&window, *stores, top, all, "expense", QStringLiteral("dinner"));
    EXPECT_EQ(sheet->shownIds(), (QStringList{"food", "car", "misc"}));
    EXPECT_TRUE(sheet->isExpanded("food"));  // its child is the current choice
    EXPECT_FALSE(sheet->isExpanded("car"));
    EXPECT_TRUE(sheet->choiceButton("dinner")->property("selected").toBool());
    // The spaces around the text are ignored. What is left matches only the child "加油", so its
    // parent is kept and "餐饮" goes.
    sheet->filterField()->setText(" 加 ");
    EXPECT_EQ(sheet->shownIds(), QStringList{"car"});
    EXPECT_NE(sheet->choiceButton("fuel"), nullptr);
    // Matches "晚餐" alone, yet "午餐" stays reachable under the same parent.
    sheet->filterField()->setText("晚");
    EXPECT_EQ(sheet->shownIds(), QStringList{"food"});
    EXPECT_NE(sheet->choiceButton("lunch"), nullptr);  // children are not filtered
    EXPECT_EQ(sheet->choiceButton("food"), nullptr);  // a parent with children is not a choice
    // The name must contain the filter, not the other way round: "餐饮" is part of this text and
    // still does not match.
    sheet->filterField()->setText("餐饮X");
    EXPECT_TRUE(sheet->shownIds().isEmpty());
    delete sheet;
}

TEST_F(MoneyPickersTest, ChoosingAChildOrALeafClosesWithIt)
{
    std::optional<TransactionCategory> chosen;
    // Tells a pick that has ended from one still open. The optional alone could not, since it is
    // also empty when nothing was chosen.
    bool done = false;
    // The coroutine's captures live in the lambda object, not in the coroutine itself, so the
    // lambda is kept in a local that lasts as long as the task.
    auto run = [&]() -> QCoro::Task<void> {
        chosen = co_await CategoryPickerSheet::pick(&window, *stores, top, all, "expense", std::nullopt);
        done = true;
    };
    auto task = run();
    CategoryPickerSheet *sheet = nullptr;
    ASSERT_TRUE(test::spinUntil([&] { return (sheet = test::openDialog<CategoryPickerSheet>(&window)) != nullptr; }));
    // The child's button sits under its parent, so the parent is opened before the click.
    sheet->setExpanded("car", true);
    sheet->choiceButton("fuel")->click();
    ASSERT_TRUE(test::spinUntil([&] { return done; }));
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->id(), "fuel");
}

TEST_F(MoneyPickersTest, CategoryColoursAreSixHexDigits)
{
    const QColor fallback = palette::primary.color();
    // The leading # may be missing, and lower-case digits are accepted.
    EXPECT_EQ(CategoryPickerSheet::colorOf(QStringLiteral("#FF8800")), QColor(0xFF, 0x88, 0x00));
    EXPECT_EQ(CategoryPickerSheet::colorOf(QStringLiteral("ff8800")), QColor(0xFF, 0x88, 0x00));
    // QColor itself would take "#F80" and "red", so colorOf() has to be stricter than its parser.
    // A null string and a missing value get the fallback as well.
    for (const std::optional<QString> &bad :
         {std::optional<QString>(QStringLiteral("#F80")), std::optional<QString>(QStringLiteral("red")),
          std::optional<QString>(QString()), std::optional<QString>()})
        EXPECT_EQ(CategoryPickerSheet::colorOf(bad), fallback);
}

TEST_F(MoneyPickersTest, NewCategoryIsTopLevelOfTheDirectionAndClosesTheSheet)
{
    // The reply's id is one the client cannot make up, so finding it in the result shows that the
    // server's answer was used.
    ctx.server.onJson("POST", "/transaction-categories/", 201,
                      QJsonObject{{"id", "c9"}, {"name", "买菜"}, {"direction", "income"}});
    std::optional<TransactionCategory> chosen;
    bool done = false;
    auto run = [&]() -> QCoro::Task<void> {
        // Empty lists: creating must work for a user who has no category yet. The direction given
        // here has to turn up in the request.
        chosen = co_await CategoryPickerSheet::pick(&window, *stores, {}, {}, "income", std::nullopt);
        done = true;
    };
    auto task = run();
    CategoryPickerSheet *sheet = nullptr;
    ASSERT_TRUE(test::spinUntil([&] { return (sheet = test::openDialog<CategoryPickerSheet>(&window)) != nullptr; }));
    // Opens a second dialog over the sheet. Confirming it ends both, so the test waits for the
    // pick and not for the prompt.
    sheet->newButton()->click();
    TextPromptDialog *prompt = nullptr;
    ASSERT_TRUE(test::spinUntil([&] { return (prompt = test::openDialog<TextPromptDialog>(&window)) != nullptr; }));
    EXPECT_EQ(prompt->field()->placeholderText(), "项目名称，如：买菜");
    // The spaces must be gone in the request below.
    prompt->field()->setText(" 买菜 ");
    prompt->confirmButton()->click();
    ASSERT_TRUE(test::spinUntil([&] { return done; }));
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->id(), "c9");
    // The whole body is compared, so parent, icon and colour have to be sent as explicit nulls and
    // not left out.
    EXPECT_EQ(FakeServer::jsonBody(ctx.server.requestsTo("POST", "/transaction-categories/").first()),
              (QJsonObject{{"name", "买菜"},
                           {"direction", "income"},
                           {"parent_id", QJsonValue::Null},
                           {"icon", QJsonValue::Null},
                           {"color", QJsonValue::Null}}));
    // One reload after the POST, no more. The sheet was given its lists and did not fetch them.
    EXPECT_EQ(ctx.server.count("GET", "/transaction-categories/"), 1);
    EXPECT_EQ(stores->transactions().categories().size(), 0);  // the reload replaced the list
}

TEST_F(MoneyPickersTest, AFailedNewCategoryIsShownAndTheSheetStays)
{
    // The error reply has no message of its own, so the bar shows the general text after the
    // prefix.
    ctx.server.onJson("POST", "/transaction-categories/", 500, QJsonObject{});
    auto *sheet = new CategoryPickerSheet(&window, *stores, top, all, "expense", std::nullopt);
    sheet->show();
    sheet->newButton()->click();
    TextPromptDialog *prompt = nullptr;
    ASSERT_TRUE(test::spinUntil([&] { return (prompt = test::openDialog<TextPromptDialog>(&window)) != nullptr; }));
    prompt->field()->setText("买菜");
    prompt->confirmButton()->click();
    // The message is the sign that the request has come back. Checking the sheet earlier would
    // prove nothing.
    ASSERT_TRUE(test::spinUntil([&] { return !bars.isEmpty(); }));
    EXPECT_EQ(bars.last(), "创建失败: 操作失败，请稍后重试");
    // Still open, so the user can try again or choose an existing category.
    EXPECT_TRUE(sheet->isVisible());
    delete sheet;
}

TEST_F(MoneyPickersTest, AccountPickerHidesIouOnDemandAndShowsBalances)
{
    const QList<Account> accounts{account("a1", "现金", "cash", 12.5), account("a2", "往来", "iou", -3),
                                  account("a3", "银行", "bank")};
    // The true asks for iou accounts to be hidden, which removes "a2". The check mark may appear
    // only in the row of the current choice, "a3".
    auto *sheet = new AccountPickerSheet(&window, *stores, accounts, QStringLiteral("a3"), true, "选择收支账户");
    EXPECT_EQ(sheet->shownIds(), (QStringList{"a1", "a3"}));
    EXPECT_NE(sheet->rowButton("a3")->findChild<QWidget *>("selectedCheck"), nullptr);
    EXPECT_EQ(sheet->rowButton("a1")->findChild<QWidget *>("selectedCheck"), nullptr);
    EXPECT_EQ(AccountPickerSheet::balanceText(accounts.at(2)), "¥--");  // not known, not 0
    EXPECT_EQ(AccountPickerSheet::balanceText(accounts.at(0)), "¥12.50");
    delete sheet;
    sheet = new AccountPickerSheet(&window, *stores, accounts, std::nullopt, false, "选择转出账户");
    EXPECT_EQ(sheet->shownIds(), (QStringList{"a1", "a2", "a3"}));
    delete sheet;
    // With no accounts at all the sheet shows a text instead of rows.
    sheet = new AccountPickerSheet(&window, *stores, {}, std::nullopt, false, "选择转入账户");
    EXPECT_NE(sheet->findChild<QWidget *>("noAccountsText"), nullptr);
    delete sheet;
}

TEST_F(MoneyPickersTest, AccountRowsShowTheirNameTypeAndBalanceWhole)
{
    // Kept for the whole test, since the heights measured below depend on the look in force.
    test::AppLook look;
    // One account with a balance and one without, so both kinds of row are measured.
    const QList<Account> accounts{account("a1", "招商银行", "bank", 2.675), account("a2", "零钱", "cash")};
    for (int width : {1280, 600}) {
        SCOPED_TRACE(width);
        window.resize(width, 800);
        auto picked = AccountPickerSheet::pick(&window, *stores, accounts, QStringLiteral("a1"), false, "选择转出账户");
        AccountPickerSheet *sheet = nullptr;
        ASSERT_TRUE(
            test::spinUntil([&] { return (sheet = test::openDialog<AccountPickerSheet>(&window)) != nullptr; }));
        ASSERT_TRUE(test::settle());
        for (const Account &a : accounts) {
            QPushButton *row = sheet->rowButton(a.id());
            QLabel *name = nullptr;
            QLabel *type = nullptr;
            // The labels are told apart by their text, so an account's name must differ from the
            // label of its type.
            for (QLabel *l : row->findChildren<QLabel *>()) {
                if (l->text() == a.name())
                    name = l;
                else if (l->text() == accountTypeLabel(a.accountType()))
                    type = l;
            }
            ASSERT_NE(name, nullptr);
            ASSERT_NE(type, nullptr);
            // Each line gets its own height, one under the other, inside the row.
            EXPECT_GE(name->height(), name->sizeHint().height());
            EXPECT_GE(type->height(), type->sizeHint().height());
            EXPECT_LE(name->geometry().bottom(), type->geometry().top());
            // geometry() is relative to the parent widget, so this comparison holds only while the
            // labels are direct children of the row.
            EXPECT_TRUE(row->rect().contains(name->geometry()));
            EXPECT_TRUE(row->rect().contains(type->geometry()));
        }
        // 2.675 becomes 2.68: the half cent is rounded up although the nearest double lies
        // slightly below it.
        EXPECT_EQ(sheet->rowButton("a1")->findChild<QLabel *>("accountBalance")->text(), "¥2.68");
        // Closed and awaited before the next width, so that the search for an open picker there
        // finds the new one.
        sheet->dismiss();
        test::await(std::move(picked));
    }
}

TEST_F(MoneyPickersTest, TheNewAccountNameFieldShowsItsLabelWithItsHint)
{
    test::AppLook look;
    for (int width : {1280, 600}) {
        SCOPED_TRACE(width);
        window.resize(width, 800);
        auto asked = NewAccountDialog::ask(&window, *stores, accountTypeOptions(QList<Account>()));
        NewAccountDialog *dialog = nullptr;
        ASSERT_TRUE(test::spinUntil([&] { return (dialog = test::openDialog<NewAccountDialog>(&window)) != nullptr; }));
        ASSERT_TRUE(test::settle());
        auto *field = dialog->findChild<TextFormField *>(QStringLiteral("accountNameField"));
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->edit()->placeholderText(), QStringLiteral("如：招商银行"));
        auto *caption = field->findChild<QLabel *>(QStringLiteral("fieldCaption"));
        ASSERT_NE(caption, nullptr);
        EXPECT_EQ(caption->text(), QStringLiteral("账户名称"));
        EXPECT_TRUE(caption->isVisible());
        // Whole inside the frame, above the line the hint and the text take.
        const QRect edit = field->edit()->rect();
        // Compared with the line edit's own rectangle, which makes sense only while the caption is
        // its direct child.
        EXPECT_TRUE(edit.contains(caption->geometry()));
        // The top of the text line, which is centred in the space below the top margin. With a
        // height of 56, a margin of 16 and a font height of 20 it is 16 + (56 - 16 - 20) / 2 = 26,
        // and the caption has to end at or above that.
        const int textTop = field->edit()->textMargins().top()
            + (edit.height() - field->edit()->textMargins().top() - field->edit()->fontMetrics().height()) / 2;
        EXPECT_LE(caption->geometry().bottom(), textTop);
        // A visible label can still be painted over, so this looks for its colour in the pixels.
        EXPECT_TRUE(test::paintsIn(caption, palette::textSecondary.color()));
        dialog->reject();
        test::await(std::move(asked));
    }
}

TEST_F(MoneyPickersTest, TheNewAccountFieldsStandApart)
{
    test::AppLook look;
    window.resize(600, 800);
    auto asked = NewAccountDialog::ask(&window, *stores, accountTypeOptions(QList<Account>()));
    NewAccountDialog *dialog = nullptr;
    ASSERT_TRUE(test::spinUntil([&] { return (dialog = test::openDialog<NewAccountDialog>(&window)) != nullptr; }));
    // The person field is hidden for other types, so an iou account is needed to have all three
    // fields laid out.
    dialog->chooseType("iou");
    ASSERT_TRUE(test::settle());
    // In order from top to bottom. The loop compares each field with the one before it.
    const QWidget *fields[] = {dialog->findChild<TextFormField *>(QStringLiteral("accountNameField")),
                               dialog->findChild<QWidget *>(QStringLiteral("accountTypeField")), dialog->personField()};
    for (int i = 1; i < 3; ++i) {
        SCOPED_TRACE(i);
        // Checked before the pointers are used, as a renamed field would give a null here.
        ASSERT_TRUE(fields[i - 1] && fields[i]);
        // Mapped to the dialog because the fields may have different parents, and their own
        // positions could not be compared then.
        const QRect above(fields[i - 1]->mapTo(dialog, QPoint(0, 0)), fields[i - 1]->size());
        const QRect below(fields[i]->mapTo(dialog, QPoint(0, 0)), fields[i]->size());
        // QRect's bottom() is the last row inside. A field at 10 with a height of 40 has its
        // bottom at 49, so the gap starts at 49 + 1 = 50.
        EXPECT_EQ(below.top() - (above.bottom() + 1), theme::metrics::space12);
    }
    dialog->reject();
    test::await(std::move(asked));
}

TEST_F(MoneyPickersTest, NewAccountDialogLinksAPersonOnlyForIouAccounts)
{
    ctx.server.onJson("POST", "/accounts/", 201, QJsonObject{{"id", "n1"}, {"name", "工行"}, {"account_type", "bank"}});
    // No persons are listed. choosePerson() below is given an id directly, so the test needs none.
    ctx.server.onJson("GET", "/persons/", 200, QJsonObject{{"items", QJsonArray{}}, {"total", 0}});
    std::optional<Account> chosen;
    bool done = false;
    auto run = [&]() -> QCoro::Task<void> {
        chosen = co_await AccountPickerSheet::pick(&window, *stores, {}, std::nullopt, true, "选择收支账户");
        done = true;
    };
    auto task = run();
    AccountPickerSheet *sheet = nullptr;
    ASSERT_TRUE(test::spinUntil([&] { return (sheet = test::openDialog<AccountPickerSheet>(&window)) != nullptr; }));
    sheet->newButton()->click();
    NewAccountDialog *dialog = nullptr;
    ASSERT_TRUE(test::spinUntil([&] { return (dialog = test::openDialog<NewAccountDialog>(&window)) != nullptr; }));
    // A new dialog starts with "cash", for which the person field is hidden.
    EXPECT_EQ(dialog->accountType(), "cash");
    EXPECT_TRUE(dialog->personField()->isHidden());
    dialog->createButton()->click();  // no name: nothing happens
    EXPECT_TRUE(dialog->isVisible());
    dialog->chooseType("iou");
    EXPECT_FALSE(dialog->personField()->isHidden());
    EXPECT_EQ(dialog->personField()->label(), "关联联系人（可选）");
    // Chosen while the type is iou. The change to "bank" has to clear the person, or it would be
    // sent with an account that cannot show it.
    dialog->choosePerson("p1");
    dialog->chooseType("bank");
    EXPECT_EQ(dialog->personId(), "");
    dialog->nameField()->setText("  工行 ");
    dialog->createButton()->click();
    ASSERT_TRUE(test::spinUntil([&] { return done; }));
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->id(), "n1");  // taken although the picker hides nothing of its kind
    // Compared as a whole: the name is trimmed, there is no person_id key, and the balance left
    // blank is sent as null and not as 0.
    EXPECT_EQ(FakeServer::jsonBody(ctx.server.requestsTo("POST", "/accounts/").first()),
              (QJsonObject{{"name", "工行"}, {"account_type", "bank"}, {"initial_balance", QJsonValue::Null}}));
    // The list is reloaded once, and it comes back empty, so the chosen account can only be the
    // one in the POST reply.
    EXPECT_EQ(ctx.server.count("GET", "/accounts/"), 1);
}

TEST_F(MoneyPickersTest, NewIouAccountSendsItsPerson)
{
    ctx.server.onJson("POST", "/accounts/", 201, QJsonObject{{"id", "n2"}, {"account_type", "iou"}});
    ctx.server.onJson("GET", "/persons/", 200, QJsonObject{{"items", QJsonArray{}}, {"total", 0}});
    auto *sheet = new AccountPickerSheet(&window, *stores, {}, std::nullopt, true, "选择收支账户");
    // The sheet may close and delete itself once the account is created. The guard is null then,
    // and the delete at the end does nothing.
    QPointer<AccountPickerSheet> guard(sheet);
    sheet->show();
    sheet->newButton()->click();
    NewAccountDialog *dialog = nullptr;
    ASSERT_TRUE(test::spinUntil([&] { return (dialog = test::openDialog<NewAccountDialog>(&window)) != nullptr; }));
    dialog->chooseType("iou");
    dialog->choosePerson("p1");
    dialog->nameField()->setText("张三往来");
    dialog->createButton()->click();
    // Waits for the request to arrive, since the next line takes the first one recorded.
    ASSERT_TRUE(test::spinUntil([&] { return ctx.server.count("POST", "/accounts/") == 1; }));
    EXPECT_EQ(FakeServer::jsonBody(ctx.server.requestsTo("POST", "/accounts/").first()).value("person_id").toString(),
              "p1");
    // Lets the reload and what follows it finish before the sheet is deleted, so that no pending
    // work is left behind for it.
    ASSERT_TRUE(test::spinUntil([&] { return ctx.server.count("GET", "/accounts/") == 1; }));
    EXPECT_TRUE(test::settle());
    delete guard.data();
}
