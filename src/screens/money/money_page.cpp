/*
 * Creates the transaction screen without a parent, so the caller must take ownership, and gives it
 * factories for its two further pages.
 */
#include "screens/money/money_page.h"

#include "screens/money/account_overview_page.h"
#include "screens/money/transaction_screen.h"
#include "screens/money/transaction_stats_page.h"

QWidget *buildMoneyPage(AppStores &stores)
{
    auto *screen = new TransactionScreen(stores);
    // The factories may run after this function returns, so the stores must outlive the screen.
    AppStores *s = &stores;
    screen->setStatsPageFactory(
        [s](TransactionScreen::Range range) -> QWidget * { return new TransactionStatsPage(*s, range); });
    screen->setAccountsPageFactory([s]() -> QWidget * { return new AccountOverviewPage(*s); });
    return screen;
}
