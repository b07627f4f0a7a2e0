// Screenshots of the accounts, statement and statistics pages against the
// development server with a few months of bookings. Skipped unless
// QUILLMOSS_SHOTS_DIR names a folder to write them to.
#include "models/account_types.h"
#include "models/period_presets.h"
#include "platform/platform.h"
#include "providers/app_stores.h"
#include "providers/auth_provider.h"
#include "providers/person_provider.h"
#include "providers/transaction_provider.h"
#include "screens/money/account_overview_page.h"
#include "screens/money/account_picker_sheet.h"
#include "screens/money/account_statement_screen.h"
#include "screens/money/category_picker_sheet.h"
#include "screens/money/new_account_dialog.h"
#include "screens/money/transaction_form_page.h"
#include "screens/money/transaction_form_sheet.h"
#include "screens/money/transaction_stats_page.h"
#include "services/app_services.h"
#include "services/person_service.h"
#include "services/transaction_service.h"
#include "widgets/swipe_row.h"

#include "support/async_test.h"
#include "support/dialog_window.h"
#include "support/settle_for_shot.h"
#include "support/shots_fixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QJsonArray>
#include <QLineEdit>
#include <QPushButton>

#include <optional>

namespace {

// Signs in to a development server and fills it once per test. Each test then builds pages on the
// shared stores and hands them to shoot(), or opens a sheet over a plain window and grabs that.
class MoneyPagesShots : public ShotsFixture {
protected:
    // The order matters: the clock is set before the stores and bookings exist, and the sign-in
    // must come before seed(), whose service calls need a user.
    void SetUp() override
    {
        ShotsFixture::SetUp();
        // A skip in the base SetUp returns only from that function, so it has to be checked here
        // before a server is started.
        if (IsSkipped())
            return;
        // Fixes "today", from which the statistics pages take their month and year. The bookings
        // in seed() all lie before this day.
        setClock(QDateTime(QDate(2026, 12, 15), QTime(10, 0)));
        // A fatal failure inside the helper would end only the helper. The wrapper ends SetUp as
        // well.
        ASSERT_NO_FATAL_FAILURE(startDevServer());
        makeStores(devServerSignIn());
        seed();
    }

    // Creates the person first, then the accounts, then the bookings, since each step needs ids
    // from the one before. The tests count on exactly four accounts, so adding one here means
    // changing their conditions too.
    void seed()
    {
        TransactionService &money = ctx.services().transactions();
        NewPerson zhang;
        zhang.name = QStringLiteral("张三");
        const QString person = test::await(ctx.services().persons().createPerson(zhang)).person().id();
        // Creates an account and returns its id. The person is passed only for the iou account.
        auto account = [&](const QString &name, const QString &type, double initial, std::optional<QString> p = {}) {
            return test::await(money.createAccount(name, type, initial, p)).toObject().value("id").toString();
        };
        zhangId = person;
        wallet = account(QStringLiteral("钱包"), "cash", 800);
        const QString bank = account(QStringLiteral("招商银行"), "bank", 15000);
        // The id is dropped because no booking uses this account. It is there to be listed.
        account(QStringLiteral("信用卡"), "credit", 0);
        iou = account(QStringLiteral("张三往来"), "iou", 0, person);
        // Books one entry at noon. The type follows the direction: "transfer" for a transfer and
        // "daily" for everything else. A null category leaves the field unset, and only transfers
        // pass a target account.
        auto book = [&](const char *direction, double amount, QDate day, const QString &acct, const char *category,
                        const QString &note, std::optional<QString> target = {}) {
            TransactionFields f;
            f.amount = amount;
            f.direction = QString::fromLatin1(direction);
            f.type = f.direction == "transfer" ? "transfer" : "daily";
            f.description = note;
            f.date = QDateTime(day, QTime(12, 0));
            f.accountId = acct;
            f.targetAccountId = target;
            if (category)
                f.categoryId = QString::fromLatin1(category);
            test::await(money.createTransaction(f));
        };
        // September to December, so the statement and the year's statistics have several months to
        // show.
        for (int m = 9; m <= 12; ++m) {
            book("income", 12000, QDate(2026, m, 5), bank, "sys-salary", QStringLiteral("%1月工资").arg(m));
            book("expense", 3200, QDate(2026, m, 6), bank, "sys-housing", QStringLiteral("房租"));
            // Every third day: 1, 4, ... 28 makes ten days in a full month. December stops at 13,
            // before the fixed today.
            for (int d = 1; d <= (m == 12 ? 15 : 28); d += 3) {
                book("expense", 25 + d, QDate(2026, m, d), wallet, "sys-food-lunch", QStringLiteral("午饭"));
                book("expense", 6 + d % 5, QDate(2026, m, d), wallet, "sys-transport", QStringLiteral("地铁"));
            }
            // Grows by 10 a month, from 370 in September to 400 in December, so the months differ.
            book("expense", 280 + m * 10, QDate(2026, m, 12), bank, "sys-shopping", QStringLiteral("网购"));
            // The 18th, except in December, where it is the 14th because the 18th would lie after
            // the fixed today.
            book("expense", 120, QDate(2026, m, 18 > 15 && m == 12 ? 14 : 18), wallet, "sys-fun",
                 QStringLiteral("电影"));
            book("transfer", 500, QDate(2026, m, 7), bank, nullptr, QStringLiteral("取现"), wallet);
        }
        // Entries on the person's account in three different months, and last a transfer into it
        // from the wallet.
        book("expense", 300, QDate(2026, 10, 2), iou, "sys-social", QStringLiteral("借给张三"));
        book("income", 120, QDate(2026, 11, 20), iou, nullptr, QStringLiteral("张三还款"));
        book("income", 80, QDate(2026, 12, 3), iou, nullptr, QStringLiteral("张三还款"));
        book("transfer", 200, QDate(2026, 12, 8), wallet, nullptr, QStringLiteral("转给张三"), iou);
    }

    // Shows the page, waits until ready() holds and the picture has settled, saves it under name
    // and width, then drops the navigator. Callers' ready() uses a raw pointer to the page, so it
    // must not be called after that. A failed wait returns from here only, and the calling test
    // goes on.
    void shoot(QWidget *page, const QString &name, int width, std::function<bool()> ready)
    {
        showInNavigator(page, width);
        ASSERT_TRUE(test::spinUntil(ready, 20000));
        ASSERT_TRUE(test::settleForShot());
        saveNavigator(name, width);
        nav.reset();
    }

    // Ids filled in by seed(): the iou account for the statement page, the wallet and the person
    // for the linked entry.
    QString iou;
    QString wallet;
    QString zhangId;
};

}  // namespace

TEST_F(MoneyPagesShots, NoValgrindPages)
{
    for (int width : {1280, 600}) {
        auto *overview = new AccountOverviewPage(*stores);
        // Waits for more than the load flag: all four cards must be there, and the last account's
        // subtitle must already carry the person's name.
        shoot(overview, "accounts", width, [&] {
            return !overview->isLoading() && overview->cards().size() == 4
                && overview->cardSubtitle(overview->accounts().last()).contains(QStringLiteral("张三"));
        });
        auto *statement = new AccountStatementScreen(*stores, iou, QStringLiteral("张三往来"), QStringLiteral("🤝"));
        // Changing the range loads again and so comes back here. The month check ends that: the
        // first load starts in December and is widened to 1 September, and the next one starts in
        // month 9 and is left alone. With the page as context, the connection ends with it.
        QObject::connect(statement, &AccountStatementScreen::loaded, statement, [statement] {
            // The whole autumn, to show several months.
            if (statement->range().start.date().month() == 12)
                statement->_onRangeChanged(
                    {QDateTime(QDate(2026, 9, 1), QTime(0, 0)), QDateTime(QDate(2026, 12, 15), QTime(0, 0))});
        });
        // The month is part of the condition because the page is also idle for a moment after its
        // first load, when it still shows December only.
        shoot(statement, "statement", width,
              [&] { return !statement->isLoading() && statement->range().start.date().month() == 9; });
        // Both periods are counted from the fixed clock, so they are December 2026 and the year
        // 2026 on whatever day the test runs.
        auto *stats = new TransactionStatsPage(*stores, period::thisMonth(Platform::clock().now()));
        shoot(stats, "stats-month", width, [&] { return !stats->isLoading(); });
        auto *year = new TransactionStatsPage(*stores, period::thisYear(Platform::clock().now()));
        shoot(year, "stats-year", width, [&] { return !year->isLoading(); });
    }
}

TEST_F(MoneyPagesShots, NoValgrindEntrySheets)
{
    // A steady text cursor: the focused amount field looks the same in every run.
    const int flashTime = QApplication::cursorFlashTime();
    QApplication::setCursorFlashTime(0);
    for (const char *direction : {"expense", "transfer"}) {
        auto *form = new TransactionFormPage(*stores);
        const QString d = QString::fromLatin1(direction);
        // The direction is chosen before the page is shown, so the shot has the form for that
        // direction.
        form->sheet()->directionButton(d)->click();
        // The condition looks at the shared store, not at the form. The settling in shoot() covers
        // the form's own painting.
        shoot(form, QStringLiteral("entry-") + d, 600, [&] { return stores->transactions().accounts().size() == 4; });
    }

    QWidget window;
    window.resize(600, 800);
    window.show();
    // Builds a category without the server. No parent becomes a JSON null, which marks a top-level
    // category.
    const auto category = [](const char *id, const char *name, const char *color, const char *parent = nullptr) {
        return TransactionCategory(QJsonObject{{"id", id},
                                               {"name", QString::fromUtf8(name)},
                                               {"direction", "expense"},
                                               {"color", color},
                                               {"parent_id", parent ? QJsonValue(parent) : QJsonValue()}});
    };
    // Two parents with children and one category that has neither children nor a colour, so the
    // shot shows each kind of row.
    const QList<TransactionCategory> all{
        category("food", "餐饮", "#FF8A65"),           category("lunch", "午餐", "#FF8A65", "food"),
        category("dinner", "晚餐", "#FF8A65", "food"), category("car", "交通", "#4FC3F7"),
        category("fuel", "加油", "#4FC3F7", "car"),    category("gift", "人情", "")};
    // The entries of the full list without a parent: food, car and gift. The indexes must follow
    // any change in the order above.
    const QList<TransactionCategory> top{all.at(0), all.at(3), all.at(5)};
    // Kept in a variable because the task ends only when the sheet closes. The sheet itself has to
    // be looked up once the event loop has run.
    auto picked = CategoryPickerSheet::pick(&window, *stores, top, all, "expense", QStringLiteral("dinner"));
    CategoryPickerSheet *sheet = nullptr;
    ASSERT_TRUE(test::spinUntil([&] { return (sheet = test::openDialog<CategoryPickerSheet>(&window)) != nullptr; }));
    ASSERT_TRUE(test::settleForShot());
    sheet->window()->grab().save(dir + QStringLiteral("/category-picker.png"));
    // No category has this text in its name, so the second shot shows the sheet without a match.
    sheet->filterField()->setText(QStringLiteral("没有这一项"));
    ASSERT_TRUE(test::settleForShot());
    sheet->window()->grab().save(dir + QStringLiteral("/category-picker-no-match.png"));
    // Dismissed before the await. The other way round, the await would wait for a choice nobody
    // makes.
    sheet->dismiss();
    test::await(std::move(picked));
    QApplication::setCursorFlashTime(flashTime);
}

TEST_F(MoneyPagesShots, NoValgrindAccountPickerAndTheLinkedPerson)
{
    const int flashTime = QApplication::cursorFlashTime();
    QApplication::setCursorFlashTime(0);
    // The picker and the account types below read the store's list, so it is loaded before they
    // are built.
    test::await(stores->transactions().loadAccounts());
    for (int width : {1280, 600}) {
        // An expense with its person and account chosen: the chip, the balance.
        const Transaction record(QJsonObject{{"id", "shot"},
                                             {"direction", "expense"},
                                             {"type", "daily"},
                                             {"amount", 36},
                                             {"date", "2026-12-15"},
                                             {"category_id", "sys-food-lunch"},
                                             {"person_ids", QJsonArray{zhangId}},
                                             {"account_id", wallet}});
        // The record exists only here and is not booked on the server. Its person and account ids
        // come from seed(), so the form can find the name and the balance.
        auto *form = new TransactionFormPage(*stores, record);
        // The chip needs the persons and the balance line needs the accounts, and these load
        // separately. The shot waits for both, and for the balance text itself.
        shoot(form, QStringLiteral("entry-linked"), width, [&] {
            return stores->transactions().accounts().size() == 4 && !stores->persons().loadedPersons().isEmpty()
                && !form->sheet()->accountBalanceText().isEmpty();
        });

        QWidget window;
        window.resize(width, 800);
        window.show();
        // The wallet is passed as the current choice, and false keeps the iou account in the list.
        auto picked = AccountPickerSheet::pick(&window, *stores, stores->transactions().accounts(), wallet, false,
                                               QStringLiteral("选择转出账户"));
        AccountPickerSheet *picker = nullptr;
        ASSERT_TRUE(
            test::spinUntil([&] { return (picker = test::openDialog<AccountPickerSheet>(&window)) != nullptr; }));
        ASSERT_TRUE(test::settleForShot());
        picker->window()->grab().save(dir + QStringLiteral("/account-picker-%1.png").arg(width));

        // Opened while the picker is still up. They are closed in reverse order, the dialog first,
        // and each is awaited after it is told to close.
        auto asked = NewAccountDialog::ask(&window, *stores, accountTypeOptions(stores->transactions().accounts()));
        NewAccountDialog *dialog = nullptr;
        ASSERT_TRUE(test::spinUntil([&] { return (dialog = test::openDialog<NewAccountDialog>(&window)) != nullptr; }));
        ASSERT_TRUE(test::settleForShot());
        dialog->window()->grab().save(dir + QStringLiteral("/new-account-%1.png").arg(width));
        dialog->reject();
        test::await(std::move(asked));
        picker->dismiss();
        test::await(std::move(picked));
    }
    QApplication::setCursorFlashTime(flashTime);
}
