/*
 * Lets the user pick one account from a bottom sheet, or create a new one and have that picked.
 * pick() opens the sheet and waits; the constructor turns the given list into rows, and a tapped
 * row ends the sheet through finish() with its account. The other way out is createNewAccount(),
 * which asks for the details in a dialog, creates the account through the transaction store,
 * reloads the store and then calls finish(). The rows are built once, so a later change in the
 * store does not alter them.
 */
#include "screens/money/account_picker_sheet.h"

#include "models/account_types.h"
#include "models/format_money.h"
#include "providers/app_stores.h"
#include "providers/auth_provider.h"
#include "providers/transaction_provider.h"
#include "screens/money/money_entry_styles.h"
#include "screens/money/new_account_dialog.h"
#include "services/request_scope.h"
#include "utils/app_error.h"
#include "utils/detached_task.h"
#include "widgets/app_toast.h"
#include "widgets/layout_button.h"
#include "widgets/text_label.h"
#include "widgets/theme/icons.h"
#include "widgets/theme/style_roles.h"
#include "widgets/theme/theme.h"
#include "widgets/ui_context.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const theme::MoneyFormStyle &kSt = st::moneyForm;

// `label`, letting clicks through to the row's button under it.
QLabel *clickThrough(QLabel *label)
{
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

}  // namespace

AccountPickerSheet::AccountPickerSheet(QWidget *context, AppStores &stores, QList<Account> accounts,
                                       std::optional<QString> selectedId, bool hideIou, QString title)
    : BottomSheet(context), _stores(stores)
{
    setObjectName(QStringLiteral("accountPicker"));
    setFullHeight(true);
    const double scale = ui::fontScale(context);

    // The heading has to come before the last connect below, because _makeHeading() is what sets
    // _newButton.
    fixedArea()->addWidget(_makeHeading(title, scale));

    for (const Account &account : accounts) {
        // A skipped account gets no entry in _shownIds or _rowButtons either, so both match the
        // rows on screen.
        if (hideIou && account.accountType() == QLatin1String("iou"))
            continue;
        const QString id = account.id();
        LayoutButton *button = _makeRow(account, selectedId && id == *selectedId, scale);
        // The lambda holds its own copy of the account, since `accounts` is gone once the
        // constructor returns and taps come later.
        connect(button, &QPushButton::clicked, this, [this, account] { finish(QVariant::fromValue(account)); });
        content()->addWidget(button);
        _shownIds.append(id);
        _rowButtons.insert(id, button);
    }
    // Tests the rows made, not `accounts`: a list of two "iou" accounts with hideIou set also ends
    // up here.
    if (_shownIds.isEmpty()) {
        QLabel *empty = clickThrough(
            textLabel(QStringLiteral("暂无账户，点击右上角新增"), kSt.placeholder, contentWidget(), scale));
        empty->setObjectName(QStringLiteral("noAccountsText"));
        empty->setAlignment(Qt::AlignCenter);
        empty->setContentsMargins(0, theme::metrics::space24, 0, theme::metrics::space24);
        content()->addWidget(empty);
    }

    // The guard turns null when the sheet is destroyed, so createNewAccount() is not called on a
    // dead sheet.
    connect(_newButton, &QPushButton::clicked, this, [guard = QPointer<AccountPickerSheet>(this)] {
        startDetached(
            [guard]() -> QCoro::Task<void> {
                if (guard)
                    co_await guard->createNewAccount();
            },
            QStringLiteral("AccountPickerSheet.create"));
    });
}

// The title and 新增账户.
QWidget *AccountPickerSheet::_makeHeading(const QString &title, double scale)
{
    auto *heading = new QWidget(this);
    auto *row = new QHBoxLayout(heading);
    row->setContentsMargins(0, 0, 0, 0);
    QLabel *titleLabel = clickThrough(textLabel(title, kSt.pickerTitle, heading, scale));
    titleLabel->setObjectName(QStringLiteral("pickerTitle"));
    row->addWidget(titleLabel, 1);
    _newButton = new QPushButton(icons::icon(icons::Icon::Add, palette::primary), QStringLiteral("新增账户"), heading);
    _newButton->setObjectName(QStringLiteral("newAccountButton"));
    theme::setButtonVariant(_newButton, theme::ButtonVariant::Text);
    row->addWidget(_newButton);
    return heading;
}

// One account: its icon, name and type, its balance and, when chosen, a check.
LayoutButton *AccountPickerSheet::_makeRow(const Account &account, bool selected, double scale)
{
    auto *button = new LayoutButton(contentWidget());
    const QString id = account.id();
    button->setObjectName(QStringLiteral("accountRow:") + id);
    theme::setButtonVariant(button, theme::ButtonVariant::Text);
    button->setCursor(Qt::PointingHandCursor);
    auto *line = new QHBoxLayout(button);
    line->setContentsMargins(theme::metrics::space8, theme::metrics::space8, theme::metrics::space8,
                             theme::metrics::space8);
    line->setSpacing(theme::metrics::space12);
    auto *icon = new QLabel(button);
    icon->setPixmap(icons::tinted(icons::glyph(icons::Icon::Wallet), palette::textSecondary.color(),
                                  theme::metrics::iconSize, devicePixelRatioF()));
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    line->addWidget(icon);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(theme::metrics::space2);
    texts->addWidget(clickThrough(textLabel(account.name(), kSt.value, button, scale)));
    texts->addWidget(clickThrough(
        textLabel(accountTypeLabel(account.accountType()),
                  theme::TextStyle{theme::metrics::fontSmall, QFont::Normal, palette::textSecondary}, button, scale)));
    line->addLayout(texts, 1);
    // Three cases: no known balance, below zero, and the rest. -1 cents takes
    // pickerBalanceBelowZero, while 0 takes the ordinary pickerBalance colour.
    const std::optional<qint64> cents = account.knownBalanceCents();
    const theme::ColorToken &color = !cents ? kSt.pickerBalanceUnknown
        : *cents < 0                        ? kSt.pickerBalanceBelowZero
                                            : kSt.pickerBalance.color;
    QLabel *balance =
        clickThrough(textLabel(balanceText(account), theme::font(kSt.pickerBalance, scale), color, button));
    balance->setObjectName(QStringLiteral("accountBalance"));
    line->addWidget(balance);
    if (selected) {
        line->addSpacing(kSt.checkGap);
        auto *check = new QLabel(button);
        check->setObjectName(QStringLiteral("selectedCheck"));
        check->setPixmap(icons::tinted(icons::glyph(icons::Icon::Check), kSt.check.color(), theme::metrics::iconSize,
                                       devicePixelRatioF()));
        line->addWidget(check);
    }
    return button;
}

// The result is the account given to finish(), either by a tapped row or by createNewAccount().
QCoro::Task<std::optional<Account>> AccountPickerSheet::pick(QWidget *context, AppStores &stores,
                                                             QList<Account> accounts, std::optional<QString> selectedId,
                                                             bool hideIou, QString title)
{
    auto *sheet =
        new AccountPickerSheet(context, stores, std::move(accounts), std::move(selectedId), hideIou, std::move(title));
    std::optional<Account> chosen = co_await BottomSheet::runAs<Account>(sheet);
    co_return chosen;
}

QString AccountPickerSheet::balanceText(const Account &account)
{
    // A missing balance gets no branch here: the empty optional goes on to formatMoneyCents(),
    // which supplies the "--".
    return QStringLiteral("¥") + formatMoneyCents(account.knownBalanceCents());
}

QCoro::Task<void> AccountPickerSheet::createNewAccount()
{
    // The sheet may be destroyed while this coroutine waits. `self` tells whether it still exists,
    // and the local `stores` keeps the later steps from reading _stores through a dead `this`.
    QPointer<AccountPickerSheet> self(this);
    AppStores &stores = _stores;
    // The type options come from the store's accounts, not from the list the sheet was given, so
    // hideIou has no effect on them.
    const std::optional<NewAccountDialog::Result> result =
        co_await NewAccountDialog::ask(this, stores, accountTypeOptions(stores.transactions().accounts()));
    // Without a result nothing is sent, and the sheet stays open as it was.
    if (!result || !self)
        co_return;
    std::optional<Account> created;
    try {
        auto reply = co_await stores.transactions().createAccount(result->accountType, result->name, result->personId);
        created = std::move(reply);
    } catch (const std::exception &e) {
        // A failed creation does not call finish(), so the sheet stays open and the user can try
        // again.
        if (self)
            showSnackBar(self, QStringLiteral("创建失败: ") + AppError::from(e));
        co_return;
    }
    // The account exists by now, so the store is read again before finish(): the caller of pick()
    // resumes after that reload.
    auto reload = RequestScope::call(self.data(), [&] { return stores.transactions().loadAccounts(); });
    co_await std::move(reload);
    if (self && created)
        self->finish(QVariant::fromValue(*created));
}
