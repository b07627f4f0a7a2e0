#pragma once

#include "models/account.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>

#include <optional>

#include <optional>

class AppStores;
class PageAppBar;
class PullRefreshArea;
class QLabel;
class QToolButton;
class QVBoxLayout;
class SwipeGroup;
class SwipeRow;

// "账户明细": the user's accounts with the balances the server computes, their
// total, and the forms to create, edit and delete them. A tap on an account
// opens its statement. The page keeps its own list (not the money store's).
class AccountOverviewPage : public QWidget {
    Q_OBJECT
public:
    explicit AccountOverviewPage(AppStores &stores, QWidget *parent = nullptr);

    // Reads the accounts; a read the server cannot answer shows the user's
    // cached accounts. Only the latest load applies its result.
    QCoro::Task<void> loadAccounts();
    // Refused while transactions refer to the account or their count cannot be had.
    QCoro::Task<void> deleteAccount(Account account);
    QCoro::Task<void> showAccountForm(std::optional<Account> account = std::nullopt);
    void openAccountDetail(const Account &account);

    const QList<Account> &accounts() const { return _accounts; }
    bool isLoading() const { return _loading; }
    // The sum of the balances in cents (an absent balance counts as 0); none
    // when it cannot be told: too large to hold, or accounts from the cache.
    std::optional<qint64> totalCents() const;
    // A card's balance in cents, as shown; none for a cached account.
    std::optional<qint64> cardCents(const Account &account) const;
    // The accounts came from the cache: no connection, or the server refused.
    bool isOffline() const { return _offline; }

    PageAppBar *appBar() const { return _bar; }
    QToolButton *addButton() const { return _add; }
    QToolButton *refreshButton() const { return _refresh; }
    // Null while loading.
    QLabel *totalLabel() const { return _total; }
    QList<SwipeRow *> cards() const { return _cards; }

    // The card's texts, as shown.
    static QString cardTitle(const Account &account);
    QString cardSubtitle(const Account &account) const;

Q_SIGNALS:
    void rebuilt();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();
    QWidget *buildAccountSummary(QWidget *parent);
    QWidget *buildEmptyState(QWidget *parent);
    SwipeRow *buildAccountCard(const Account &account, QWidget *parent);
    void startLoad();
    void leave();

    AppStores &_stores;
    QList<Account> _accounts;
    bool _loading = true;
    bool _offline = false;
    bool _started = false;
    quint64 _loadGeneration = 0;

    PageAppBar *_bar;
    QToolButton *_add;
    QToolButton *_refresh;
    PullRefreshArea *_scroll;
    QWidget *_body;
    QVBoxLayout *_bodyLayout;
    SwipeGroup *_swipeGroup;
    QLabel *_total = nullptr;
    QList<SwipeRow *> _cards;
};
