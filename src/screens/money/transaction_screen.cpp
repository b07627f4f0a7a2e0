/*
 * Shows the transactions of a period with their sums, and lets the user add, edit and delete them.
 * Loads write into the shared providers, not into the widgets; the providers' changed signals then
 * lead to rebuild(), which derives the summary and the list rows from the stores and _range. The
 * summary lives in a header widget laid over row 0 of the list, so changes to its height must
 * reach the view through fitHeader(). Loads and deletion are coroutines that can outlast the
 * screen, so they hold a QPointer and test it after waiting before they touch members.
 */
#include "screens/money/transaction_screen.h"

#include "models/format_money.h"
#include "models/money_amount.h"
#include "platform/platform.h"
#include "providers/app_stores.h"
#include "providers/auth_provider.h"
#include "providers/person_provider.h"
#include "providers/transaction_provider.h"
#include "screens/money/money_entry_styles.h"
#include "screens/money/time_range_selector.h"
#include "screens/money/transaction_form_page.h"
#include "screens/money/transaction_list_model.h"
#include "screens/money/transaction_row_delegate.h"
#include "services/request_scope.h"
#include "utils/detached_task.h"
#include "widgets/app_card.h"
#include "widgets/app_toast.h"
#include "widgets/confirm_dialog.h"
#include "widgets/constrained_content.h"
#include "widgets/divider.h"
#include "widgets/drag_to_move.h"
#include "widgets/floating_action_button.h"
#include "widgets/navigator.h"
#include "widgets/offline_banner.h"
#include "widgets/onboarding_targets.h"
#include "widgets/progress_spinner.h"
#include "widgets/swipe_list_view.h"
#include "widgets/text_label.h"
#include "widgets/theme/icons.h"
#include "widgets/theme/style_roles.h"
#include "widgets/theme/theme.h"
#include "widgets/ui_context.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const theme::MoneyTabStyle &kSt = st::moneyTab;
const QString kEditAction = QStringLiteral("edit");
const QString kDeleteAction = QStringLiteral("delete");

// The values are indexes into _body, so they must follow the order in which the constructor adds
// the two pages.
enum BodyPage { SpinnerPage, ContentPage };

QString directionOf(const Transaction &t)
{
    return TransactionDirections::wire(t.direction());
}

// A label that elides its one line to its width.
class ElidedLabel : public QLabel {
public:
    explicit ElidedLabel(QWidget *parent) : QLabel(parent)
    {
        // Without this QLabel guesses the format, and text that looks like markup would be
        // rendered as rich text.
        setTextFormat(Qt::PlainText);
        // With the width ignored, the label takes what the layout leaves it. A long text can then
        // neither widen the row nor hold it at its former width.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    void setFullText(const QString &text)
    {
        _full = text;
        refit();
    }
    // What was set, not what is shown: text() may return the version cut off with an ellipsis.
    QString fullText() const { return _full; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        refit();
    }
    void changeEvent(QEvent *event) override
    {
        QLabel::changeEvent(event);
        // A new font changes how much text fits even when the width stays the same, so no resize
        // event would trigger this.
        if (event->type() == QEvent::FontChange)
            refit();
    }

private:
    // Always elides from _full, never from the shown text, so the cut part comes back when the
    // label grows.
    void refit()
    {
        const Qt::TextElideMode mode = Qt::ElideRight;
        setText(fontMetrics().elidedText(_full, mode, std::max(0, width())));
    }
    QString _full;
};

QAbstractButton *headerButton(icons::Icon icon, const QString &tooltip, QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setIcon(icons::icon(icon, palette::textSecondary));
    button->setIconSize(QSize(kSt.headerIconSize, kSt.headerIconSize));
    button->setToolTip(tooltip);
    // The button shows only an icon, so the tooltip text is also its name for screen readers.
    button->setAccessibleName(tooltip);
    button->setCursor(Qt::PointingHandCursor);
    theme::setButtonVariant(button, theme::ButtonVariant::Icon);
    button->setFixedSize(theme::metrics::iconButton, theme::metrics::iconButton);
    return button;
}

}  // namespace

TransactionScreen::TransactionScreen(AppStores &stores, QWidget *parent)
    : QWidget(parent), _stores(stores), _range(initialRange(Platform::clock().now()))
{
    setObjectName(QStringLiteral("TransactionScreen"));
    _column = new QWidget(this);
    auto *column = new QVBoxLayout(_column);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The builders fill in member pointers that later steps use: _connectSignals() needs the list,
    // the banner and the period selector, and rebuild() needs the labels, the model and the
    // delegate as well. Keep both calls after the widgets are made.
    column->addWidget(buildHeader());

    _body = new QStackedWidget(_column);
    _body->addWidget(_makeSpinnerPage());
    _body->addWidget(_makeListView());
    column->addWidget(_body, 1);

    auto *outer = new QVBoxLayout(this);
    outer->addWidget(new ConstrainedContent(_column, this));

    // Made after the content, the button is the later sibling and therefore lies on top of the
    // list.
    buildFab();

    _connectSignals();

    rebuild();
}

TransactionScreen::~TransactionScreen() = default;

QWidget *TransactionScreen::_makeSpinnerPage()
{
    auto *spinnerPage = new QWidget(_body);
    auto *spinnerLayout = new QVBoxLayout(spinnerPage);
    spinnerLayout->addWidget(new ProgressSpinner(kSt.spinner, kSt.spinnerStroke, palette::primary, spinnerPage), 0,
                             Qt::AlignCenter);
    return spinnerPage;
}

QWidget *TransactionScreen::_makeListView()
{
    // The period and the summary scroll with the rows: the list carries them
    // as a widget over its first row.
    _listView = new SwipeListView(_body);
    _listView->setObjectName(QStringLiteral("transactionList"));
    _listView->viewport()->setCursor(Qt::PointingHandCursor);
    // Needs _listView, whose viewport becomes the header's parent, and must run before the
    // delegate is made, which takes _header to measure row 0.
    _makeListHeader();

    _model = new TransactionListModel(this);  // outlives the view and its delegate
    _listView->setModel(_model);
    _delegate = new TransactionRowDelegate(_listView, _model, _header);
    _listView->setItemDelegate(_delegate);
    // The list may learn its width while hidden behind the spinner, and only
    // when it shows again: the rows' fonts follow the viewport itself.
    _listView->viewport()->installEventFilter(this);
    // Asked per row, so the header offers no actions. The keys given here come back in onAction().
    _listView->setActionsOf([this](const QModelIndex &index) -> QList<SwipeAction> {
        if (!index.isValid() || index.row() >= _model->rowCount() || _model->rowAt(index.row()).header)
            return {};
        return {{kEditAction, icons::Icon::Edit, QStringLiteral("修改"), palette::primary.color()},
                {kDeleteAction, icons::Icon::Delete, QStringLiteral("删除"), palette::error.color()}};
    });

    _empty = textLabel(QStringLiteral("暂无交易记录，点击右下角 + 记账"), kSt.emptyText, _listView);
    _empty->setObjectName(QStringLiteral("emptyText"));
    _empty->setAlignment(Qt::AlignCenter);
    _empty->setContentsMargins(0, kSt.emptyGap, 0, kSt.emptyGap);
    _listView->setFooter(_empty);
    return _listView;
}

// The offline banner, the period and the summary over the first row.
void TransactionScreen::_makeListHeader()
{
    _header = new QWidget(_listView->viewport());
    // Inside an item view, widgets take the view's roles (text on base);
    // the header's labels keep the page's.
    _header->setBackgroundRole(QPalette::Window);
    _header->setForegroundRole(QPalette::WindowText);
    _header->installEventFilter(this);
    _header->setAutoFillBackground(false);
    auto *content = new QVBoxLayout(_header);
    content->setContentsMargins(0, 0, 0, kSt.gapAfterSummary + kSt.listTopGap);
    content->setSpacing(0);

    _offline = new OfflineBanner(QStringLiteral("离线模式 - 显示缓存数据"), _header);
    _offline->setObjectName(QStringLiteral("offlineBanner"));
    content->addWidget(_offline);
    content->addSpacing(kSt.gapAfterBanner);

    _period = new TimeRangeSelector(_header);
    _period->setObjectName(QStringLiteral("periodChooser"));
    content->addWidget(_period);
    content->addSpacing(kSt.gapAfterPeriod);

    content->addWidget(buildSummary());
}

void TransactionScreen::_connectSignals()
{
    auto *refresh = new QAction(QStringLiteral("刷新"), this);
    refresh->setShortcuts({QKeySequence::Refresh, QKeySequence(Qt::CTRL | Qt::Key_R)});
    // The keys work while the focus is on this screen or one of its children, so other pages in
    // the window can have a refresh of their own.
    refresh->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(refresh);
    connect(refresh, &QAction::triggered, this, &TransactionScreen::_refreshFromPull);
    connect(_listView, &SwipeListView::refreshRequested, this, &TransactionScreen::_refreshFromPull);
    // The row is checked again here because activation may name the header, which has no
    // transaction to edit.
    connect(_listView, &SwipeListView::rowActivated, this, [this](const QModelIndex &index) {
        if (index.row() < _model->rowCount() && !_model->rowAt(index.row()).header)
            _openEditSheet(_model->rowAt(index.row()).record);
    });
    connect(_listView, &SwipeListView::actionTriggered, this, &TransactionScreen::onAction);
    // The banner runs the full load, including categories, accounts and the earliest day, while
    // the refresh action and the pull read only the transactions.
    connect(_offline, &OfflineBanner::refreshRequested, this, [guard = QPointer(this)] {
        startDetached(
            [guard]() -> QCoro::Task<void> {
                if (guard)
                    co_await guard->_loadData();
            },
            QStringLiteral("TransactionScreen.reload"));
    });
    connect(_period, &TimeRangeSelector::changed, this, &TransactionScreen::onPeriodChanged);
    connect(&_stores.transactions(), &TransactionProvider::changed, this, &TransactionScreen::rebuild);
    // Names of persons appear only in the rows' subtitles, so the summary need not be computed
    // again.
    connect(&_stores.persons(), &PersonProvider::changed, this, &TransactionScreen::updateList);
}

TransactionScreen::Range TransactionScreen::initialRange(const QDateTime &now)
{
    // From midnight on the first of the month to this moment: at 14:30 on 17 May the range runs
    // from 1 May 00:00 to 17 May 14:30.
    return {QDate(now.date().year(), now.date().month(), 1).startOfDay(), now};
}

QWidget *TransactionScreen::buildHeader()
{
    auto *header = new QWidget(_column);
    header->setObjectName(QStringLiteral("transactionHeader"));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, theme::metrics::space8);
    row->setSpacing(0);
    QFont font = theme::font(kSt.title, ui::fontScale(this));
    font.setLetterSpacing(QFont::AbsoluteSpacing, kSt.titleLetterSpacing);
    auto *title = textLabel(QStringLiteral("记账"), font, kSt.title.color, header);
    title->setObjectName(QStringLiteral("transactionTitle"));
    row->addWidget(title, 1);

    _stats = headerButton(icons::Icon::Analytics, QStringLiteral("统计分析"), header);
    _stats->setObjectName(QStringLiteral("statsButton"));
    // Stays disabled until setStatsPageFactory() supplies something to open; the accounts button
    // below works the same way.
    _stats->setEnabled(false);
    OnboardingTargets::tag(_stats, QStringLiteral("transaction.stats"));
    connect(_stats, &QAbstractButton::clicked, this, [this] {
        // _range is read at the click, so the page opens with the period chosen at that time.
        if (Navigator *nav = Navigator::of(this); nav && _statsFactory)
            nav->push(_statsFactory(_range));
    });
    row->addWidget(_stats);

    _accounts = headerButton(icons::Icon::Wallet, QStringLiteral("账户明细"), header);
    _accounts->setObjectName(QStringLiteral("accountsButton"));
    _accounts->setEnabled(false);
    OnboardingTargets::tag(_accounts, QStringLiteral("transaction.accounts"));
    connect(_accounts, &QAbstractButton::clicked, this, [this] {
        if (Navigator *nav = Navigator::of(this); nav && _accountsFactory)
            nav->push(_accountsFactory());
    });
    row->addWidget(_accounts);
    return header;
}

// Builds the card with the balance on the left, income and expense on the right and the transfers
// below. The figures start empty; updateSummary() fills them in.
QWidget *TransactionScreen::buildSummary()
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(theme::metrics::space12);
    auto *top = new QHBoxLayout;
    top->addLayout(_makeBalanceColumn(body), 1);

    auto *right = new QVBoxLayout;
    right->setSpacing(theme::metrics::space4);
    _addSumLine(right, body, QStringLiteral("收入"), palette::success, _income);
    _income->setObjectName(QStringLiteral("incomeValue"));
    _addSumLine(right, body, QStringLiteral("支出"), palette::error, _expense);
    _expense->setObjectName(QStringLiteral("expenseValue"));
    top->addLayout(right, 1);
    column->addLayout(top);

    column->addWidget(_makeTransferRow(body));

    auto *card = new AppCard(body, _header);
    card->setObjectName(QStringLiteral("summaryCard"));
    return card;
}

// 结余 and its figure.
QVBoxLayout *TransactionScreen::_makeBalanceColumn(QWidget *body)
{
    auto *left = new QVBoxLayout;
    left->setSpacing(theme::metrics::space4);
    left->addWidget(textLabel(QStringLiteral("结余"), kSt.balanceLabel, body));
    _balance = textLabel(QString(), kSt.balance, body);
    _balance->setObjectName(QStringLiteral("balanceValue"));
    left->addWidget(_balance);
    return left;
}

// One of 收入 and 支出 with its figure, in `right`.
void TransactionScreen::_addSumLine(QVBoxLayout *right, QWidget *body, const QString &label,
                                    const theme::ColorToken &color, QLabel *&value)
{
    auto *line = new QHBoxLayout;
    line->setSpacing(theme::metrics::space8);
    line->addWidget(textLabel(label, kSt.sumLabel, body));
    // `value` is a reference to the caller's member pointer, so _income or _expense is set when
    // the call returns and the caller can name the label at once.
    value = textLabel(QString(), theme::font(kSt.sum), color, body);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    line->addWidget(value, 1);
    right->addLayout(line);
}

// The transfers of the range, under a divider.
QWidget *TransactionScreen::_makeTransferRow(QWidget *body)
{
    // Kept as a member so that divider, icon and text are shown or hidden as one.
    _transferRow = new QWidget(body);
    auto *transferColumn = new QVBoxLayout(_transferRow);
    transferColumn->setContentsMargins(0, 0, 0, 0);
    transferColumn->setSpacing(theme::metrics::space8);
    transferColumn->addWidget(new Divider(_transferRow));
    auto *transferLine = new QHBoxLayout;
    transferLine->setSpacing(theme::metrics::space8);
    auto *swap = new QLabel(_transferRow);
    swap->setPixmap(icons::tinted(icons::glyph(icons::Icon::SwapHoriz), palette::primary, kSt.transferIconSize,
                                  devicePixelRatioF()));
    transferLine->addWidget(swap);
    auto *text = new ElidedLabel(_transferRow);
    text->setObjectName(QStringLiteral("transferText"));
    text->setFont(theme::font(kSt.transferLine));
    theme::setTextColor(text, kSt.transferLine.color.color());
    // updateSummary() and transferText() cast _transfer back to ElidedLabel with static_cast, so
    // no other kind of label may be stored here.
    _transfer = text;
    transferLine->addWidget(text, 1);
    transferColumn->addLayout(transferLine);
    return _transferRow;
}

void TransactionScreen::buildFab()
{
    _fab = new FloatingActionButton(icons::Icon::Add, this);
    _fab->setObjectName(QStringLiteral("addTransactionButton"));
    _fab->setAccessibleName(QStringLiteral("记一笔"));
    OnboardingTargets::tag(_fab, QStringLiteral("transaction.add"));
    _fabRight = _fab->rightMargin();
    _fabBottom = _fab->bottomMargin();
    // The margins count from the right and bottom edges, so they shrink as the pointer moves right
    // or down. From margins of 24 and 24, a drag by (10, -5) gives 14 and 29.
    new DragToMove(_fab, [this](QPoint delta) {
        _fabRight -= delta.x();
        _fabBottom -= delta.y();
        _fab->setMargins(qRound(_fabRight), qRound(_fabBottom));
    });
    connect(_fab, &QAbstractButton::clicked, this, &TransactionScreen::_openCreateSheet);
}

void TransactionScreen::setStatsPageFactory(StatsPageFactory factory)
{
    _statsFactory = std::move(factory);
    // Passing an empty factory disables the button again, so a click cannot call a function that
    // is not there.
    _stats->setEnabled(bool(_statsFactory));
}

void TransactionScreen::setAccountsPageFactory(AccountsPageFactory factory)
{
    _accountsFactory = std::move(factory);
    _accounts->setEnabled(bool(_accountsFactory));
}

void TransactionScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The font scale may have changed while the screen was hidden, so the rows are fitted on each
    // show, not just the first.
    fitRows();
    if (_started)
        return;
    // Set before the load is queued, so a second show event cannot start another one. Later shows
    // do not reload.
    _started = true;
    // The zero timer lets the show event finish first; the load starts from the event loop. The
    // screen may be gone by then, hence the guard.
    QTimer::singleShot(0, this, [guard = QPointer(this)] {
        startDetached(
            [guard]() -> QCoro::Task<void> {
                if (guard)
                    co_await guard->_loadData();
            },
            QStringLiteral("TransactionScreen.load"));
    });
}

void TransactionScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int pad = ui::padding(this);
    // There is no bottom margin, so the list runs down to the screen's lower edge.
    layout()->setContentsMargins(pad, pad, pad, 0);
    fitRows();
}

// --- Loading -----------------------------------------------------------------------

bool TransactionScreen::isInitialMonth() const
{
    // True when the range covers the first of this month to today, compared by date only. The
    // range is not moved along with the clock: one made on 17 May no longer matches on 18 May.
    const QDate today = Platform::clock().now().date();
    return _range.start.date() == QDate(today.year(), today.month(), 1) && _range.end.date() == today;
}

// Reads transactions, categories and accounts for the current range, plus the earliest day while
// that is unknown. It returns nothing: results land in the providers, and only the earliest day is
// kept here.
QCoro::Task<void> TransactionScreen::loadOnce()
{
    AppStores &stores = _stores;
    // Signed in as the shell counts it (a token and a user): a user without an
    // id still gets the names of its rows, which the shell's reload lists.
    if (!stores.auth().isSignedIn())
        co_return;
    // The screen can be deleted during any wait below. After the first co_await, members are
    // reached only through `self`.
    QPointer<TransactionScreen> self(this);
    // Counts the loads under way, since a period change can start one before another ends. The
    // return for signed-out users comes earlier, so it leaves the count untouched.
    ++_loads;
    TransactionProvider &store = stores.transactions();
    // A copy, because _range may change while the reads run; this load keeps asking for the days
    // it began with.
    const Range range = _range;
    // Started together, each read for this screen; the tasks run as soon as they are made.
    QCoro::Task<void> transactions =
        RequestScope::call(this, [&] { return store.loadTransactions(range.start.date(), range.end.date()); });
    QCoro::Task<void> categories = RequestScope::call(this, [&] { return store.loadCategories(); });
    QCoro::Task<void> accounts = RequestScope::call(this, [&] { return store.loadAccounts(); });
    std::optional<QCoro::Task<std::optional<QDateTime>>> earliest;
    // Once a day is known it is not asked for again. An answer without a day leaves _earliestDate
    // empty, so the next load tries once more.
    if (!_earliestDate)
        earliest.emplace(RequestScope::call(this, [&] { return store.fetchEarliestDay(); }));
    // The reads are already running, so waiting for them in turn does not queue them: the whole
    // takes about as long as the slowest.
    co_await std::move(transactions);
    co_await std::move(categories);
    co_await std::move(accounts);
    if (earliest) {
        const std::optional<QDateTime> first = co_await std::move(*earliest);
        if (self && first)
            self->_earliestDate = first;
    }
    if (self)
        --self->_loads;
}

// Loads the current range, widens it to the year if the first month is empty, and rebuilds at the
// end.
QCoro::Task<void> TransactionScreen::_loadData()
{
    QPointer<TransactionScreen> self(this);
    co_await loadOnce();
    if (!self)
        co_return;
    // An empty first month opens the year instead, once.
    if (_stores.transactions().transactions().isEmpty() && isInitialMonth()) {
        const int year = Platform::clock().now().date().year();
        // From 1 January the start differs from the first of the month, or in January the end
        // differs from today, so isInitialMonth() turns false and the year is not widened again.
        // The end is midnight at the start of 31 December, yet rows of that day count, because
        // ranges are compared by date.
        _range = {QDate(year, 1, 1).startOfDay(), QDate(year, 12, 31).startOfDay()};
        // Shows the year in the period selector and the sums before the second load, not only
        // after it.
        rebuild();
        co_await loadOnce();
        if (!self)
            co_return;
    }
    // The earliest day is stored by this screen, not by a provider, so this call is what passes a
    // newly found one to the period selector.
    rebuild();
}

// The new range is stored before both steps that read it. rebuild() answers the user at once with
// the sums of those held rows that fall in the range; the load then brings in the rest.
void TransactionScreen::onPeriodChanged(const Range &range)
{
    _range = range;
    rebuild();
    startDetached(
        [guard = QPointer(this)]() -> QCoro::Task<void> {
            if (guard)
                co_await guard->_loadData();
        },
        QStringLiteral("TransactionScreen.period"));
}

// Reads just the transactions of the current range again. Nothing is rebuilt here: the screen
// follows through the provider's changed signal.
void TransactionScreen::_refreshFromPull()
{
    AppStores &stores = _stores;
    if (!stores.auth().isSignedIn())
        return;
    TransactionProvider *store = &stores.transactions();
    const Range range = _range;
    // The pointer and the range are captured by value, because the read goes on after this
    // function and its locals are gone.
    startDetachedFor(
        this, [store, range]() { return store->loadTransactions(range.start.date(), range.end.date()); },
        QStringLiteral("TransactionScreen.refresh"));
}

// --- Rows and summary ----------------------------------------------------------------

std::optional<qint64> TransactionScreen::Summary::balanceCents() const
{
    // Transfers take no part, as they move money between accounts. Income of 500000 cents and
    // expense of 120050 give 379950. The result is optional, like the sums it comes from, so
    // callers must handle a missing value.
    CentsSum balance;
    balance += incomeCents;
    balance -= expenseCents;
    return balance.value();
}

TransactionScreen::Summary TransactionScreen::summarize(const QList<Transaction> &transactions, const Range &range)
{
    CentsSum income;
    CentsSum expense;
    CentsSum transfers;
    Summary s;
    // By calendar days, as the period's list is asked for: a row of the
    // range's first day counts whatever the time the range starts at.
    const QDate first = range.start.date();
    const QDate last = range.end.date();
    for (const Transaction &t : transactions) {
        // Rows without a readable day are left out of the sums, though updateList() still lists
        // them. Both ends of the range are included.
        const std::optional<QDate> day = t.day();
        if (!day || *day < first || *day > last)
            continue;
        const std::optional<qint64> cents = t.amountCents();
        const TransactionDirection direction = t.direction();
        if (direction == TransactionDirection::income) {
            income += cents;
        } else if (direction == TransactionDirection::transfer) {
            // Counted even if the amount is missing, so the transfer line appears as soon as there
            // is one transfer in the range.
            ++s.transferCount;
            transfers += cents;
        } else {
            // Whatever is neither income nor transfer counts as expense, the same fallback that
            // _directionLabel() uses.
            expense += cents;
        }
    }
    s.incomeCents = income.value();
    s.expenseCents = expense.value();
    s.transferCents = transfers.value();
    return s;
}

QString TransactionScreen::_directionLabel(const QString &direction)
{
    if (direction == QLatin1String("income"))
        return QStringLiteral("收入");
    if (direction == QLatin1String("transfer"))
        return QStringLiteral("转账");
    return QStringLiteral("支出");
}

// Gives a row its title: account names for a transfer, otherwise the category's name, otherwise
// the label of the type. The deletion question uses it too, so both name a record alike.
QString TransactionScreen::_categoryName(const Transaction &t, const QList<TransactionCategory> &categories,
                                         const QList<Account> &accounts)
{
    if (t.direction() == TransactionDirection::transfer) {
        const auto accountName = [&accounts](const std::optional<QString> &id) -> std::optional<QString> {
            if (!id)
                return std::nullopt;
            for (const Account &a : accounts)
                if (a.id() == *id)
                    return a.name();
            return std::nullopt;
        };
        const std::optional<QString> from = accountName(t.accountId());
        const std::optional<QString> to = accountName(t.targetAccountId());
        // Both accounts must be found. With one id missing or unknown, the title falls back to the
        // plain word for a transfer instead of showing half a route.
        if (from && to)
            return *from + QStringLiteral(" → ") + *to;
        return QStringLiteral("转账");
    }
    if (const std::optional<QString> categoryId = t.categoryId()) {
        for (const TransactionCategory &c : categories) {
            if (c.id() == *categoryId) {
                if (!c.name().isEmpty())
                    return c.name();
                // The category was found but has no name; looking further is pointless, and the
                // type's label below takes over.
                break;
            }
        }
    }
    // The type's label: its wire word ("other") is for the server, not the user.
    return TransactionTypes::label(t.type());
}

// Ids without a known name are skipped, so the number shown counts known names, not ids: three ids
// of which one is unknown give the first name and a count of 2. With no known name the result is
// empty and the subtitle leaves it out.
QString TransactionScreen::_personLabel(const Transaction &t, const PersonNames &byId)
{
    const QStringList ids = t.personIds();
    QStringList names;
    for (const QString &id : ids) {
        // The first person of an id, as a walk of the list finds it.
        if (const auto it = byId.constFind(id); it != byId.cend())
            names.append(*it);
    }
    if (names.isEmpty())
        return {};
    if (names.size() == 1)
        return names.first();
    return QStringLiteral("%1 等%2人").arg(names.first()).arg(names.size());
}

// Brings the whole screen in line with the stores and _range. It keeps no state between calls, so
// it can run after any change, and it does so for each changed signal of the transaction provider.
void TransactionScreen::rebuild()
{
    const TransactionProvider &store = _stores.transactions();
    // The spinner appears only when there is nothing to show yet. A reload with rows present
    // leaves the list in place.
    const bool spinner = store.isLoading() && store.transactions().isEmpty();
    _body->setCurrentIndex(spinner ? SpinnerPage : ContentPage);
    _offline->setVisible(store.isOffline());
    _period->setEarliestDate(_earliestDate);
    _period->setRange(_range);
    updateSummary();
    updateList();
}

void TransactionScreen::updateSummary()
{
    const Summary s = summarize(_stores.transactions().transactions(), _range);
    const std::optional<qint64> balance = s.balanceCents();
    _balance->setText(formatMoneyCompactCents(balance));
    // Only a known balance below zero turns red; zero and a missing balance keep the normal
    // colour.
    theme::setTextColor(_balance, balance && *balance < 0 ? palette::error.color() : kSt.balance.color.color());
    _income->setText(formatMoneyCompactCents(s.incomeCents));
    _expense->setText(formatMoneyCompactCents(s.expenseCents));
    // Hiding the row lowers the header, which is why a layout request on the header leads to
    // fitHeader().
    _transferRow->setVisible(s.transferCount > 0);
    static_cast<ElidedLabel *>(_transfer)->setFullText(s.transferCount > 0
                                                           ? QStringLiteral("转账 %1 笔 · %2（不计入收支）")
                                                                 .arg(s.transferCount)
                                                                 .arg(formatMoneyCents(s.transferCents))
                                                           : QString());
}

// Builds a full new set of rows from the provider, in its order and without filtering by _range,
// and hands it to the model. Texts are made here, so the delegate only has to draw them.
void TransactionScreen::updateList()
{
    _shownIds.clear();
    const TransactionProvider &store = _stores.transactions();
    const PersonNames &persons = _stores.persons().namesById();
    QList<TransactionListRow> rows;
    rows.reserve(store.transactions().size() + 1);
    TransactionListRow header;
    // The header must come first: the header widget is attached to index 0 below.
    header.key = QStringLiteral("#header");
    header.header = true;
    rows.append(header);
    QSet<QString> keys;
    for (const Transaction &t : store.transactions()) {
        TransactionListRow row;
        // The row carries its own copy of the transaction, so editing and deleting work on what
        // the row shows.
        row.record = t;
        row.direction = directionOf(t);
        row.directionLabel = _directionLabel(row.direction);
        const std::optional<QDate> day = t.day();
        row.date = day ? day->toString(QStringLiteral("yyyy-MM-dd")) : QString();
        QStringList subtitle;
        const QString people = _personLabel(t, persons);
        if (!people.isEmpty())
            subtitle << people;
        if (!t.description().isEmpty())
            subtitle << t.description();
        // With neither persons nor a note the join gives an empty string, and the delegate then
        // leaves out the subtitle line.
        row.subtitle = subtitle.join(QStringLiteral(" · "));
        row.title = _categoryName(t, store.categories(), store.accounts());
        // From the same cents as the sums, so the row and the totals agree.
        const std::optional<qint64> cents = t.amountCents();
        // Only an expense with a known amount gets the minus sign. A missing amount goes to the
        // formatter as it is, without a sign.
        row.amount = cents && row.direction == QLatin1String("expense") ? QStringLiteral("-") + formatMoneyCents(*cents)
                                                                        : formatMoneyCents(cents);
        // The header already takes place 0, so a first transaction without an id gets the key
        // "#1". If two rows share an id, the first keeps it as its key and the second gets its
        // place.
        const QString id = t.id();
        // Keys are unique in the list; a repeated or missing id stands by its place.
        row.key = id.isEmpty() || keys.contains(id) ? QStringLiteral("#%1").arg(rows.size()) : id;
        keys.insert(row.key);
        // The plain id, not the key: this list can hold empty or repeated entries and has no entry
        // for the header.
        _shownIds.append(id);
        rows.append(std::move(row));
    }
    _model->setRows(std::move(rows));
    // While the widget is still attached to row 0 it is left alone. In Qt, setting an index widget
    // anew can delete the one it replaces.
    if (!_listView->indexWidget(_model->index(0)))
        _listView->setIndexWidget(_model->index(0), _header);
    // `rows` has been moved away by now, so emptiness is read from the store. The model itself is
    // never empty, as it holds the header row.
    _empty->setVisible(store.transactions().isEmpty());
    fitHeader();
}

void TransactionScreen::fitHeader()
{
    // The header's height changes with the transfer line and the banner.
    const int height = _header->sizeHint().height();
    if (height != _headerHeight) {
        // Storing the height and comparing it first means a layout request that changes nothing
        // does not lay the list out again, which could otherwise go round in circles.
        _headerHeight = height;
        _listView->relayout();
    }
}

// Watches two objects: the header for layout requests and the list's viewport for resizes. It only
// listens; the events go on to their targets as the base class decides.
bool TransactionScreen::eventFilter(QObject *watched, QEvent *event)
{
    // Its layout answers a shown or hidden line first; measure it after.
    if (watched == _header && event->type() == QEvent::LayoutRequest)
        QMetaObject::invokeMethod(this, &TransactionScreen::fitHeader, Qt::QueuedConnection);
    // The viewport's width, not the screen's, decides the fonts, and it can change without a
    // resize of the screen.
    if (watched == _listView->viewport() && event->type() == QEvent::Resize)
        fitRows();
    return QWidget::eventFilter(watched, event);
}

// Finds a row by transaction id, or returns an invalid index. An empty id is refused before the
// lookup, since such rows are keyed by place. For a repeated id this is the first row, the one
// that has the id as its key.
QModelIndex TransactionScreen::indexFor(const QString &id) const
{
    const int row = id.isEmpty() ? -1 : _model->rowOf(id);
    return row < 0 ? QModelIndex() : _model->index(row);
}

// The pointer leads into the model's own rows. Do not keep it past the next updateList(), which
// replaces them.
const TransactionListRow *TransactionScreen::rowFor(const QString &id) const
{
    const int row = id.isEmpty() ? -1 : _model->rowOf(id);
    return row < 0 ? nullptr : &_model->rowAt(row);
}

void TransactionScreen::onAction(const QModelIndex &index, const QString &key)
{
    if (!index.isValid() || index.row() >= _model->rowCount() || _model->rowAt(index.row()).header)
        return;
    // A copy, because the confirmation below waits for the user and the model's rows may be
    // replaced in the meantime.
    const Transaction record = _model->rowAt(index.row()).record;
    if (key == kEditAction) {
        _openEditSheet(record);
        return;
    }
    // Any key other than edit ends up here. A third action in the list's setActionsOf() callback
    // would need its own branch first, or it would ask to delete the record.
    startDetached(
        [guard = QPointer(this), record]() -> QCoro::Task<void> {
            if (guard)
                co_await guard->_confirmDeleteTransaction(record);
        },
        QStringLiteral("TransactionScreen.delete"));
}

// Called on show and on resizes of the screen or the viewport. New fonts mean new row heights, so
// the view is laid out again, but only when fit() reports a change.
void TransactionScreen::fitRows()
{
    if (_delegate->fit(ui::fontScale(this), _listView->viewport()->width()))
        _listView->relayout();
}

QStringList TransactionScreen::shownIds() const
{
    return _shownIds;
}

QString TransactionScreen::balanceText() const
{
    return _balance->text();
}

QString TransactionScreen::incomeText() const
{
    return _income->text();
}

QString TransactionScreen::expenseText() const
{
    return _expense->text();
}

QString TransactionScreen::transferText() const
{
    // isHidden() tells whether the line itself was hidden, so the answer also holds while the
    // screen as a whole is not on show. The full text is returned, not the elided one.
    return _transferRow->isHidden() ? QString() : static_cast<ElidedLabel *>(_transfer)->fullText();
}

QString TransactionScreen::emptyText() const
{
    return _empty->isHidden() ? QString() : _empty->text();
}

// --- Entry page and deletion ---------------------------------------------------------

void TransactionScreen::_openCreateSheet()
{
    // The page is created only if a navigator is found, so none is left over without an owner.
    if (Navigator *nav = Navigator::of(this))
        nav->push(new TransactionFormPage(_stores));
}

void TransactionScreen::_openEditSheet(const Transaction &transaction)
{
    if (Navigator *nav = Navigator::of(this))
        nav->push(new TransactionFormPage(_stores, transaction));
}

// The transaction is taken by value: the coroutine keeps its own copy across the waits, whatever
// becomes of the caller's.
QCoro::Task<void> TransactionScreen::_confirmDeleteTransaction(Transaction transaction)
{
    QPointer<TransactionScreen> self(this);
    // Without a note, the record goes by the title its row shows.
    const TransactionProvider &store = _stores.transactions();
    const QString name = transaction.description().isEmpty()
        ? _categoryName(transaction, store.categories(), store.accounts())
        : transaction.description();
    // Both texts go in through a single arg() call, so a "%1" inside a note is not taken for a
    // placeholder.
    const QString question =
        QStringLiteral("确定删除这笔%1「%2」吗？").arg(_directionLabel(directionOf(transaction)), name);
    const bool confirmed = co_await showConfirm(this, QStringLiteral("删除记录"), question);
    // The screen may have been closed while the question was open, so a yes alone is not enough to
    // go on.
    if (!confirmed || !self)
        co_return;
    AppStores &stores = _stores;
    // Checked after the dialog, as the user may have been signed out while it was open.
    if (!stores.auth().isSignedIn())
        co_return;
    const QString id = transaction.id();
    const bool deleted = co_await stores.transactions().deleteTransaction(id);
    if (!self)
        co_return;
    // Only the message is handled here. The row leaves the list when the provider's changed signal
    // runs rebuild(). On failure the provider's error text is shown, or a general one if it has
    // none.
    if (deleted)
        showSnackBar(this, QStringLiteral("已删除"));
    else
        showSnackBar(this,
                     QStringLiteral("删除失败: ")
                         + stores.transactions().error().value_or(QStringLiteral("删除失败，请稍后重试")));
}
