/*
 * Shows the signed-in user's accounts as swipeable cards under a total, and leads to the form, the
 * statement and deletion. Loads, form saves and deletions all come back through loadAccounts(),
 * which replaces the page's list and then calls rebuild(). rebuild() recreates the whole body from
 * _loading, _offline and _accounts, so these must be set before it runs. People are loaded
 * separately and only add names to cards. Coroutines recheck the page through a guarded pointer
 * after waiting, before they touch its members.
 */
#include "screens/money/account_overview_page.h"

#include "models/account_types.h"
#include "models/format_money.h"
#include "models/money_amount.h"
#include "providers/app_stores.h"
#include "providers/auth_provider.h"
#include "providers/person_provider.h"
#include "providers/transaction_provider.h"
#include "screens/money/account_form_sheet.h"
#include "screens/money/account_statement_screen.h"
#include "screens/money/money_page_parts.h"
#include "screens/money/money_styles.h"
#include "services/request_scope.h"
#include "utils/app_error.h"
#include "utils/detached_task.h"
#include "widgets/app_toast.h"
#include "widgets/confirm_dialog.h"
#include "widgets/icon_view.h"
#include "widgets/navigator.h"
#include "widgets/offline_banner.h"
#include "widgets/page_app_bar.h"
#include "widgets/progress_spinner.h"
#include "widgets/pull_refresh_area.h"
#include "widgets/scroll_column.h"
#include "widgets/swipe_group.h"
#include "widgets/swipe_row.h"
#include "widgets/text_label.h"
#include "widgets/theme/style_roles.h"
#include "widgets/theme/theme.h"
#include "widgets/ui_context.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using namespace theme;

const QString kDefaultIcon = QStringLiteral("💳");

// An absent balance counts as 0.
std::optional<qint64> balanceCents(const Account &account)
{
    return centsOf(account.balance().value_or(0.0));
}

const theme::AccountOverviewPageStyle &kSt = st::accountOverviewPage;

// The account's picture: its icon text in a tinted disc.
class IconDisc : public QWidget {
public:
    IconDisc(const QString &text, QWidget *parent) : QWidget(parent), _text(text)
    {
        // The fixed square keeps the ellipse drawn over rect() a true circle.
        setFixedSize(kSt.iconDisc, kSt.iconDisc);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // No pen while the disc is filled, so it has no outline; the text needs a pen again, set
        // after it.
        p.setPen(Qt::NoPen);
        p.setBrush(palette::primary.withOpacity(0.1));
        p.drawEllipse(rect());
        p.setPen(palette::text.color());
        p.setFont(theme::font(kSt.iconDiscText));
        p.drawText(rect(), Qt::AlignCenter, _text);
    }

private:
    QString _text;
};

}  // namespace

AccountOverviewPage::AccountOverviewPage(AppStores &stores, QWidget *parent) : QWidget(parent), _stores(stores)
{
    setObjectName(QStringLiteral("accountOverviewPage"));
    setAttribute(Qt::WA_StyledBackground);
    theme::setRole(this, theme::Role::Page);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    _bar = new PageAppBar(QStringLiteral("账户明细"), this);
    connect(_bar, &PageAppBar::backRequested, this, &AccountOverviewPage::leave);
    _add = money_parts::addBarAction(_bar, icons::Icon::Add, QStringLiteral("新增账户"), QStringLiteral("addAccount"));
    _refresh = money_parts::addBarAction(_bar, icons::Icon::Refresh, QStringLiteral("刷新"),
                                         QStringLiteral("refreshAccounts"));
    // Called without an account, the form opens for a new one.
    connect(_add, &QToolButton::clicked, this,
            [this] { startDetached([this] { return showAccountForm(); }, QStringLiteral("accounts: new account")); });
    connect(_refresh, &QToolButton::clicked, this, &AccountOverviewPage::startLoad);
    outer->addWidget(_bar);

    _scroll = new PullRefreshArea(ScrollColumn::Narrowed, this);
    _scroll->setObjectName(QStringLiteral("accountOverviewScroll"));
    connect(_scroll, &PullRefreshArea::refreshRequested, this, &AccountOverviewPage::startLoad);
    outer->addWidget(_scroll, 1);
    // The body and its column belong to the scroll area and stay for the life of the page;
    // rebuild() only replaces what is inside them.
    _body = _scroll->content();
    _body->setObjectName(QStringLiteral("accountOverviewBody"));
    _bodyLayout = _scroll->column();
    // One group is shared by the cards of each rebuild, so it is made here and not in rebuild().
    _swipeGroup = new SwipeGroup(this);
    _swipeGroup->closeOnScroll(_scroll);

    // The cards name the person of an iou account once the people arrive.
    connect(&_stores.persons(), &PersonProvider::changed, this, [this] {
        // During a load the body holds just the spinner, and the rebuild at its end reads the new
        // names anyway.
        if (!_loading)
            rebuild();
    });
    rebuild();
    // The load starts at once; it shows nothing until it ends.
    QTimer::singleShot(0, this, &AccountOverviewPage::startLoad);
}

void AccountOverviewPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The people are asked for on the first show only; later shows, such as on return from another
    // page, stop here.
    if (_started)
        return;
    _started = true;
    if (!_stores.persons().loadedPersons().isEmpty() || !_stores.auth().isSignedIn())
        return;
    PersonProvider *persons = &_stores.persons();
    // Runs from the event loop once the show event has been handled. With the page as context, the
    // call is dropped if the page is destroyed first.
    QTimer::singleShot(0, this, [this, persons] {
        startDetachedFor(
            this, [persons] { return persons->loadPersons(); }, QStringLiteral("accounts: people"));
    });
}

void AccountOverviewPage::startLoad()
{
    startDetached([this] { return loadAccounts(); }, QStringLiteral("accounts: load"));
}

void AccountOverviewPage::leave()
{
    if (Navigator *nav = Navigator::of(this))
        nav->pop();
}

// Adds the balances as whole cents, so no floating-point error builds up over many accounts. The
// result may be absent, and the summary hands it on to the formatter in that form.
std::optional<qint64> AccountOverviewPage::totalCents() const
{
    // Cached accounts carry no balance: none is made up for them.
    if (_offline)
        return std::nullopt;
    CentsSum total;
    for (const Account &account : _accounts)
        total += balanceCents(account);
    return total.value();
}

std::optional<qint64> AccountOverviewPage::cardCents(const Account &account) const
{
    // Follows the same rule as the total: offline, a card gets no amount instead of a 0 that was
    // never read.
    return _offline ? std::nullopt : balanceCents(account);
}

QCoro::Task<void> AccountOverviewPage::loadAccounts()
{
    // Leaves before the generation or _loading changes, so a signed-out page keeps what it shows
    // and no spinner is left behind.
    if (!_stores.auth().isSignedIn())
        co_return;
    QPointer<AccountOverviewPage> self(this);
    // Each load takes a number, and only the latest may change the page. If load 1 is still
    // waiting when a refresh starts load 2, load 1 finds 1 against 2 and is dropped, whichever
    // answers first.
    const quint64 generation = ++_loadGeneration;
    _loading = true;
    // Replaces the cards with the spinner while the request runs.
    rebuild();
    AccountList accounts;
    bool ok = true;
    try {
        auto read = RequestScope::call(this, [this] { return _stores.transactions().fetchAccounts(); });
        accounts = co_await std::move(read);
    } catch (const std::exception &e) {
        ok = false;
        qWarning().noquote() << "AccountOverviewPage: load failed:" << e.what();
    }
    // The page must be tested first, since _loadGeneration is its member. A superseded load also
    // leaves _loading alone, as the newer one is still using it.
    if (!self || generation != _loadGeneration)
        co_return;
    // After a failure the earlier accounts and their offline state both stay, so the two still
    // describe the same answer.
    if (ok) {
        _accounts = std::move(accounts.accounts);
        _offline = accounts.fromCache;
    }
    // Must come before rebuild(), which would otherwise draw the spinner again.
    _loading = false;
    rebuild();
}

// Deletes in three steps: count the transactions, ask the user, then call the store. The account
// is taken by value because a reload during any of the waits can replace the list it came from.
QCoro::Task<void> AccountOverviewPage::deleteAccount(Account account)
{
    if (!_stores.auth().isSignedIn())
        co_return;
    QPointer<AccountOverviewPage> self(this);
    TransactionProvider &store = _stores.transactions();
    const QString id = account.id();
    auto counting = RequestScope::call(this, [&] { return store.countAccountTransactions(id); });
    const std::optional<int> count = co_await std::move(counting);
    if (!self)
        co_return;
    if (!count) {
        // Without the count the account may still carry transactions: keep it.
        showSnackBar(this, QStringLiteral("删除失败: 无法确认该账户的交易记录，请稍后重试"));
        co_return;
    }
    // A single transaction is enough to refuse. With a count of 3 the message names 3 and nothing
    // is deleted; only 0 goes on to the question.
    if (*count >= 1) {
        showSnackBar(this, QStringLiteral("该账户有 %1 条交易记录，无法删除").arg(*count));
        co_return;
    }
    // Asked after the count, so the user is not made to confirm a deletion that is then refused.
    const bool confirmed = co_await showConfirm(this, QStringLiteral("删除账户"),
                                                QStringLiteral("确定删除「") + account.name() + QStringLiteral("」？"));
    if (!self || !confirmed)
        co_return;
    // Held until the page has been checked, because the message needs the page to show on.
    std::exception_ptr failure;
    try {
        co_await store.deleteAccount(id);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        showSnackBar(this, QStringLiteral("删除失败: ") + AppError::from(failure));
        co_return;
    }
    // The card goes away through a fresh load and not by editing _accounts here, so the total is
    // worked out from the same new list.
    startLoad();
}

// Opens the form for a new account when none is given, otherwise for editing that one. A dismissed
// form changes nothing, so only a saved one causes a reload.
QCoro::Task<void> AccountOverviewPage::showAccountForm(std::optional<Account> account)
{
    QPointer<AccountOverviewPage> self(this);
    const bool saved = co_await AccountFormSheet::open(this, _stores, std::move(account));
    if (self && saved)
        startLoad();
}

void AccountOverviewPage::openAccountDetail(const Account &account)
{
    Navigator *nav = Navigator::of(this);
    if (!nav)
        return;
    // An empty icon text is passed on as no icon, just as the cards treat it.
    std::optional<QString> icon = account.icon();
    if (icon && icon->isEmpty())
        icon.reset();
    nav->push(new AccountStatementScreen(_stores, account.id(), account.name(), icon));
}

QString AccountOverviewPage::cardTitle(const Account &account)
{
    return account.name().isEmpty() ? QStringLiteral("未命名账户") : account.name();
}

QString AccountOverviewPage::cardSubtitle(const Account &account) const
{
    const QString label = accountTypeLabel(account.accountType());
    const QString personId = account.personId().value_or(QString());
    // Only an iou account with a linked person can show a name; other accounts show the type label
    // alone.
    if (account.accountType() != kIouAccountType || personId.isEmpty())
        return label;
    // Of everyone the user has, not only the people a list loaded.
    const QString name = _stores.persons().namesById().value(personId);
    // The name is empty while the person is unknown, and the label then stands alone. When the
    // people arrive, the provider's change signal rebuilds the cards and the name follows after "
    // · ".
    return name.isEmpty() ? label : label + QStringLiteral(" · ") + name;
}

// Redraws the body from scratch in one of two forms: the spinner during a load, otherwise the
// banner if offline, the summary, and the cards or the empty box. Both ways out emit rebuilt().
void AccountOverviewPage::rebuild()
{
    money_parts::clearLayout(_bodyLayout);
    // These point at widgets of the body just cleared, so they are reset before anything can
    // return. During a load there is no total label and the card list is empty.
    _total = nullptr;
    _cards.clear();
    const int pad = ui::padding(this);
    _bodyLayout->setContentsMargins(pad, pad, pad, pad);
    if (_loading) {
        // Equal stretches above and below keep the spinner in the middle of the height.
        _bodyLayout->addStretch(1);
        auto *spinner = new ProgressSpinner(kSt.spinner, kSt.spinnerStroke, palette::primary, _body);
        _bodyLayout->addWidget(spinner, 0, Qt::AlignCenter);
        _bodyLayout->addStretch(1);
        Q_EMIT rebuilt();
        return;
    }
    if (_offline) {
        auto *banner = new OfflineBanner(QStringLiteral("离线模式 - 显示缓存数据"), _body);
        banner->setObjectName(QStringLiteral("accountsOffline"));
        connect(banner, &OfflineBanner::refreshRequested, this, &AccountOverviewPage::startLoad);
        _bodyLayout->addWidget(banner);
        _bodyLayout->addSpacing(metrics::space12);
    }
    _bodyLayout->addWidget(buildAccountSummary(_body));
    _bodyLayout->addSpacing(metrics::space12);
    if (_accounts.isEmpty())
        _bodyLayout->addWidget(buildEmptyState(_body));
    for (const Account &account : std::as_const(_accounts)) {
        SwipeRow *card = buildAccountCard(account, _body);
        _cards.append(card);
        _bodyLayout->addWidget(card);
        _bodyLayout->addSpacing(metrics::space8);
    }
    _bodyLayout->addSpacing(metrics::space24);
    // Takes up the spare height, so a short list stays at the top.
    _bodyLayout->addStretch(1);
    Q_EMIT rebuilt();
}

QWidget *AccountOverviewPage::buildAccountSummary(QWidget *parent)
{
    const qreal scale = ui::fontScale(this);
    QFrame *box = money_parts::whiteBox(QStringLiteral("accountSummary"), parent, false);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(metrics::space16, metrics::space16, metrics::space16, metrics::space16);
    row->addWidget(
        textLabel(QStringLiteral("账户合计"), theme::font(kSt.totalLabel, scale), kSt.totalLabel.color, box));
    row->addStretch(1);
    // The label is kept in _total until the next rebuild. Its colour does not depend on the sign,
    // unlike the balances on the cards.
    _total = textLabel(QStringLiteral("¥") + formatMoneyCents(totalCents()), theme::font(kSt.amount, scale),
                       palette::primary, box);
    _total->setObjectName(QStringLiteral("accountTotal"));
    row->addWidget(_total);
    return box;
}

QWidget *AccountOverviewPage::buildEmptyState(QWidget *parent)
{
    QFrame *box = money_parts::whiteBox(QStringLiteral("accountsEmpty"), parent, false);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(metrics::space24, metrics::space32, metrics::space24, metrics::space32);
    column->setSpacing(metrics::space8);
    auto *icon = new IconView(icons::glyph(icons::Icon::Wallet), kSt.emptyIcon, palette::greySoft, box);
    column->addWidget(icon, 0, Qt::AlignCenter);
    column->addWidget(textLabel(QStringLiteral("暂无账户"), kSt.emptyTitle, box), 0, Qt::AlignCenter);
    column->addWidget(textLabel(QStringLiteral("点击右上角 + 添加账户"), kSt.emptyHint, box), 0, Qt::AlignCenter);
    return box;
}

// Builds the card's content first and then wraps it in a SwipeRow, which adds the edit and delete
// actions and reports taps. The amount's colour and text both come from one cardCents() value, so
// they cannot disagree.
SwipeRow *AccountOverviewPage::buildAccountCard(const Account &account, QWidget *parent)
{
    const qreal scale = ui::fontScale(this);
    // Made without a parent, because the row that receives it is created only further down.
    QFrame *card = money_parts::whiteBox(QStringLiteral("accountCard"), nullptr, false);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(metrics::space16, metrics::space12, metrics::space16, metrics::space12);
    row->setSpacing(metrics::space12);
    // An absent icon and an empty one both fall back to the default picture.
    const QString iconText = account.icon().value_or(QString());
    row->addWidget(new IconDisc(iconText.isEmpty() ? kDefaultIcon : iconText, card));

    auto *texts = new QVBoxLayout;
    texts->setSpacing(metrics::space2);
    QLabel *title = textLabel(cardTitle(account), kSt.title, card);
    title->setObjectName(QStringLiteral("accountTitle"));
    QLabel *subtitle = textLabel(cardSubtitle(account), kSt.subtitle, card);
    subtitle->setObjectName(QStringLiteral("accountSubtitle"));
    texts->addWidget(title);
    texts->addWidget(subtitle);
    row->addLayout(texts, 1);

    auto *end = new QVBoxLayout;
    end->setSpacing(metrics::space2);
    const std::optional<qint64> cents = cardCents(account);
    // Three cases: no amount is grey, 0 and above takes the positive colour, below 0 the negative
    // one. An account without a balance counts as 0 when online and so looks positive.
    const ColorToken &color = !cents ? palette::textSecondary
        : *cents >= 0                ? palette::balancePositive
                                     : palette::balanceNegative;
    QLabel *balance =
        textLabel(QStringLiteral("¥") + formatMoneyCents(cents), theme::font(kSt.amount, scale), color, card);
    balance->setObjectName(QStringLiteral("accountBalance"));
    end->addWidget(balance, 0, Qt::AlignRight);
    auto *chevron = new IconView(icons::glyph(icons::Icon::ChevronRight), kSt.chevron, palette::chevronGrey, card);
    end->addWidget(chevron, 0, Qt::AlignRight);
    row->addLayout(end);

    auto *swipe = new SwipeRow(card, parent);
    swipe->setObjectName(QStringLiteral("account-") + account.id());
    swipe->setGroup(_swipeGroup);
    swipe->addAction(QStringLiteral("edit"), icons::Icon::Edit, QStringLiteral("编辑"), palette::primary);
    swipe->addAction(QStringLiteral("delete"), icons::Icon::Delete, QStringLiteral("删除"), palette::error);
    // The handlers keep their own copy of the account, since a reload replaces _accounts and a
    // reference into it would no longer hold.
    connect(swipe, &SwipeRow::activated, this, [this, account] { openAccountDetail(account); });
    connect(swipe, &SwipeRow::actionTriggered, this, [this, account](const QString &key) {
        // The row has just two actions, so any key other than "edit" is the delete; a third action
        // would need its own branch here.
        if (key == QLatin1String("edit"))
            startDetached([this, account] { return showAccountForm(account); }, QStringLiteral("accounts: edit"));
        else
            startDetached([this, account] { return deleteAccount(account); }, QStringLiteral("accounts: delete"));
    });
    return swipe;
}
