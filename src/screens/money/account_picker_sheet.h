#pragma once

#include "models/account.h"
#include "widgets/bottom_sheet.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

class AppStores;
class LayoutButton;
class QPushButton;

// The accounts to choose from, with their type and balance, and "新增账户".
// Closes with the chosen or created account.
class AccountPickerSheet : public BottomSheet {
    Q_OBJECT
public:
    AccountPickerSheet(QWidget *context, AppStores &stores, QList<Account> accounts, std::optional<QString> selectedId,
                       bool hideIou, QString title);

    static QCoro::Task<std::optional<Account>> pick(QWidget *context, AppStores &stores, QList<Account> accounts,
                                                    std::optional<QString> selectedId, bool hideIou, QString title);

    QStringList shownIds() const { return _shownIds; }
    QPushButton *rowButton(const QString &id) const { return _rowButtons.value(id); }
    QPushButton *newButton() const { return _newButton; }
    // The balance text of a row ("¥--" for an account without one: a cached
    // account's balance is not known).
    static QString balanceText(const Account &account);

    QCoro::Task<void> createNewAccount();

private:
    QWidget *_makeHeading(const QString &title, double scale);
    LayoutButton *_makeRow(const Account &account, bool selected, double scale);

    AppStores &_stores;
    QStringList _shownIds;
    QHash<QString, QPushButton *> _rowButtons;
    QPushButton *_newButton = nullptr;
};
