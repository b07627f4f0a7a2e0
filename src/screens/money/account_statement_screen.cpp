/*
 * Shows one account's statement for a chosen period: four summary figures over a table of rows
 * that a search text narrows. A change of range starts a new load, while a change of the search
 * only filters the statement already held. Both end in refresh(), which picks the visible page
 * from _loading, _statement and _searchText and fills it. Loads may overlap, so a generation
 * counter lets only the latest one store its reply. The widgets must all be built before the first
 * refresh(), which uses them without null checks.
 */
#include "screens/money/account_statement_screen.h"

#include "models/account_statement.h"
#include "models/format_money.h"
#include "models/period_presets.h"
#include "models/statement_rows.h"
#include "platform/platform.h"
#include "providers/app_stores.h"
#include "providers/auth_provider.h"
#include "providers/transaction_provider.h"
#include "screens/money/money_page_parts.h"
#include "screens/money/money_styles.h"
#include "screens/money/statement_table.h"
#include "screens/money/time_range_selector.h"
#include "services/request_scope.h"
#include "utils/detached_task.h"
#include "widgets/navigator.h"
#include "widgets/page_app_bar.h"
#include "widgets/progress_spinner.h"
#include "widgets/text_label.h"
#include "widgets/theme/style_roles.h"
#include "widgets/theme/theme.h"
#include "widgets/ui_context.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const theme::AccountStatementScreenStyle &kSt = st::accountStatementScreen;

using namespace theme;

// kNoStatement stands for a load that brought no statement at all; the other two are for a
// statement whose row list is empty, with and without a search text.
const QString kNoStatement = QStringLiteral("暂无流水数据");
const QString kNoMatch = QStringLiteral("无匹配记录");
const QString kEmptyPeriod = QStringLiteral("该时段无流水");

// Ties a label to the AccountStatement getter that supplies its figure, so refresh() can fill the
// summary in a loop.
struct SummaryItem {
    QString label;
    QString objectName;
    std::optional<qint64> (AccountStatement::*cents)() const;
    ColorToken color;
};

// The order matters: _makeSummary() appends one value label per item, and refresh() and
// summaryText() find that label by the item's index.
const QList<SummaryItem> &summaryItems()
{
    static const QList<SummaryItem> items{
        {QStringLiteral("期初"), QStringLiteral("summary-period_start_balance"), &AccountStatement::startBalanceCents,
         palette::textSecondary},
        {QStringLiteral("收入"), QStringLiteral("summary-total_income"), &AccountStatement::incomeCents,
         palette::success},
        {QStringLiteral("支出"), QStringLiteral("summary-total_expense"), &AccountStatement::expenseCents,
         palette::error},
        {QStringLiteral("期末"), QStringLiteral("summary-period_end_balance"), &AccountStatement::endBalanceCents,
         palette::primary},
    };
    return items;
}

}  // namespace

AccountStatementScreen::AccountStatementScreen(AppStores &stores, QString accountId, QString accountName,
                                               std::optional<QString> accountIcon, QWidget *parent)
    : QWidget(parent),
      _stores(stores),
      _accountId(std::move(accountId)),
      _accountName(std::move(accountName)),
      _accountIcon(std::move(accountIcon)),
      _range(period::thisMonth(Platform::clock().now()))
{
    setObjectName(QStringLiteral("accountStatementScreen"));
    setAttribute(Qt::WA_StyledBackground);
    theme::setRole(this, theme::Role::Surface);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    _bar = new PageAppBar(title(), this);
    connect(_bar, &PageAppBar::backRequested, this, &AccountStatementScreen::leave);
    outer->addWidget(_bar);

    _pages = new QStackedWidget(this);
    outer->addWidget(_pages, 1);

    // The order of the three pages is fixed: 0 is loading, 1 is _none and 2 is the body. refresh()
    // and messageText() use the numbers 0 and 2 directly.
    _pages->addWidget(_makeLoadingPage());
    _none = textLabel(kNoStatement, kSt.none, _pages);
    _none->setAlignment(Qt::AlignCenter);
    _pages->addWidget(_none);
    _pages->addWidget(_makeBody());

    // _loadStatement() returns before its own refresh() when nobody is signed in, so this call
    // settles the first page in that case too.
    refresh();
    startLoad();
}

QWidget *AccountStatementScreen::_makeLoadingPage()
{
    auto *loadingPage = new QWidget(_pages);
    auto *loadingLayout = new QVBoxLayout(loadingPage);
    loadingLayout->addWidget(new ProgressSpinner(kSt.spinner, kSt.spinnerStroke, palette::primary, loadingPage), 0,
                             Qt::AlignCenter);
    return loadingPage;
}

// The range, the search and the summary over the table.
QWidget *AccountStatementScreen::_makeBody()
{
    auto *body = new QWidget(_pages);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *top = new QWidget(body);
    auto *topLayout = new QVBoxLayout(top);
    const int pad = metrics::space12;
    topLayout->setContentsMargins(pad, pad, pad, pad);
    topLayout->setSpacing(metrics::space8);
    _selector = new TimeRangeSelector(top);
    // Set before the connection is made, so this call cannot reach _onRangeChanged() and start a
    // load during construction.
    _selector->setRange(_range);
    connect(_selector, &TimeRangeSelector::changed, this, &AccountStatementScreen::_onRangeChanged);
    topLayout->addWidget(_selector);

    topLayout->addWidget(_makeSearchBox(top));
    topLayout->addWidget(_makeSummary(top));
    column->addWidget(top);

    _table = new StatementTable(body);
    // The header sits outside _tableOrEmpty, so it stays visible when a message replaces the
    // table.
    column->addWidget(new StatementHeader(_table, body));
    _tableOrEmpty = new QStackedWidget(body);
    _tableOrEmpty->addWidget(_table);
    _empty = textLabel(QString(), kSt.empty, _tableOrEmpty);
    _empty->setAlignment(Qt::AlignCenter);
    _tableOrEmpty->addWidget(_empty);
    column->addWidget(_tableOrEmpty, 1);
    return body;
}

QWidget *AccountStatementScreen::_makeSearchBox(QWidget *top)
{
    auto *searchBox = new QFrame(top);
    searchBox->setObjectName(QStringLiteral("statementSearchBox"));
    theme::setRole(searchBox, theme::Role::SearchBox);
    auto *searchRow = new QHBoxLayout(searchBox);
    searchRow->setContentsMargins(metrics::space8, 0, metrics::space4, 0);
    auto *searchIcon = new QLabel(searchBox);
    searchIcon->setPixmap(
        icons::tinted(icons::glyph(icons::Icon::Search), palette::textHint, kSt.searchIcon, devicePixelRatioF()));
    searchRow->addWidget(searchIcon);
    _search = new QLineEdit(searchBox);
    _search->setObjectName(QStringLiteral("statementSearch"));
    _search->setPlaceholderText(QStringLiteral("搜索收支项目、备注..."));
    _search->setFont(theme::font(kSt.search));
    _search->setFrame(false);
    theme::setRole(_search, theme::Role::BareField);
    searchRow->addWidget(_search, 1);
    _searchClear = new QToolButton(searchBox);
    _searchClear->setObjectName(QStringLiteral("statementSearchClear"));
    _searchClear->setIcon(icons::icon(icons::Icon::Close, palette::textSecondary));
    setButtonVariant(_searchClear, ButtonVariant::Icon);
    _searchClear->setVisible(false);
    searchRow->addWidget(_searchClear);
    connect(_search, &QLineEdit::textChanged, this, &AccountStatementScreen::setSearch);
    // clear() emits textChanged, so the button takes the same path through setSearch() as typing
    // does.
    connect(_searchClear, &QToolButton::clicked, this, [this] { _search->clear(); });
    return searchBox;
}

// 期初, 收入, 支出 and 期末 of the range.
QWidget *AccountStatementScreen::_makeSummary(QWidget *top)
{
    auto *summary = new QFrame(top);
    summary->setObjectName(QStringLiteral("statementSummary"));
    theme::setRole(summary, theme::Role::StatementSummary);
    auto *summaryRow = new QHBoxLayout(summary);
    summaryRow->setContentsMargins(metrics::space8, metrics::space12, metrics::space8, metrics::space12);
    for (const SummaryItem &item : summaryItems()) {
        auto *pair = new QVBoxLayout;
        pair->setSpacing(metrics::space4);
        pair->addWidget(textLabel(item.label, kSt.summaryLabel, summary), 0, Qt::AlignCenter);
        QLabel *value = textLabel(QString(), theme::font(kSt.summaryValue), item.color, summary);
        value->setObjectName(item.objectName);
        // Appended in the order of summaryItems(); the label stays blank until refresh() has a
        // statement to show.
        _summaryValues.append(value);
        pair->addWidget(value, 0, Qt::AlignCenter);
        summaryRow->addLayout(pair, 1);
    }
    return summary;
}

QString AccountStatementScreen::title() const
{
    return _accountIcon.value_or(QString()) + QStringLiteral(" ") + _accountName + QStringLiteral(" 流水");
}

void AccountStatementScreen::leave()
{
    // Without a Navigator around the page, the back button does nothing.
    if (Navigator *nav = Navigator::of(this))
        nav->pop();
}

void AccountStatementScreen::startLoad()
{
    startDetached([this] { return _loadStatement(); }, QStringLiteral("account statement: load"));
}

QCoro::Task<void> AccountStatementScreen::_loadStatement()
{
    // Returns before the counter, the flag or the page change, and without emitting loaded().
    if (!_stores.auth().isSignedIn())
        co_return;
    QPointer<AccountStatementScreen> self(this);
    // Numbers this load. If load 1 is still waiting when the user changes the range, load 2 raises
    // the counter to 2; reply 1 then finds 1 != 2 and leaves _loading set, so the spinner stays
    // until reply 2.
    const quint64 generation = ++_loadGeneration;
    _loading = true;
    refresh();
    // Only the days of the range are used; its times of day do not reach the request.
    const QDate start = _range.start.date();
    const QDate end = _range.end.date();
    auto read =
        RequestScope::call(this, [&] { return _stores.transactions().loadAccountStatement(_accountId, start, end); });
    std::optional<AccountStatement> reply = co_await std::move(read);
    // A reply for a period the user has left is dropped.
    if (!self || generation != _loadGeneration)
        co_return;
    // An empty reply replaces the earlier statement as well, so figures of the previous period do
    // not come back under the new range.
    _statement = std::move(reply);
    _loading = false;
    refresh();
    // Emitted after refresh(), so a listener already finds the new texts; a dropped reply emits
    // nothing.
    Q_EMIT loaded();
}

void AccountStatementScreen::_onRangeChanged(const DateRange &range)
{
    // Stored before startLoad(), because the load takes its dates from _range. The search text is
    // left alone and filters the new period too.
    _range = range;
    _selector->setRange(range);
    startLoad();
}

void AccountStatementScreen::setSearch(const QString &text)
{
    // When called from code with "abc", setText() emits textChanged, which calls this method
    // again; that inner call stores "abc" and refreshes. Back out here the texts are equal, so the
    // page is not refreshed twice.
    if (_search->text() != text)
        _search->setText(text);
    if (_searchText == text)
        return;
    _searchText = text;
    refresh();
}

QList<StatementRow> AccountStatementScreen::_filteredRows() const
{
    if (!_statement)
        return {};
    return _statement->rows(_searchText);
}

QString AccountStatementScreen::summaryText(const QString &label) const
{
    // Gives the text last set by refresh(), which during a load is still that of the earlier
    // statement. An unknown label gives an empty string.
    for (int i = 0; i < summaryItems().size(); ++i)
        if (summaryItems().at(i).label == label)
            return _summaryValues.at(i)->text();
    return QString();
}

QString AccountStatementScreen::messageText() const
{
    if (_pages->currentWidget() == _none)
        return _none->text();
    // The page index is tested as well, because _tableOrEmpty keeps its current widget while
    // hidden: after an empty period, a new load would otherwise still report the old message.
    if (_pages->currentIndex() == 2 && _tableOrEmpty->currentWidget() == _empty)
        return _empty->text();
    return QString();
}

void AccountStatementScreen::refresh()
{
    _searchClear->setVisible(!_searchText.isEmpty());
    // Loading goes before the test for a statement, since _statement keeps its old value until the
    // reply arrives.
    if (_loading) {
        _pages->setCurrentIndex(0);
        return;
    }
    if (!_statement) {
        _pages->setCurrentWidget(_none);
        return;
    }
    _pages->setCurrentIndex(2);
    // Each server figure as shown: exact to the cent.
    for (int i = 0; i < summaryItems().size(); ++i) {
        const SummaryItem &item = summaryItems().at(i);
        // Calls the item's getter through its member pointer. The figures come from the whole
        // statement, so the search does not change them.
        _summaryValues.at(i)->setText(formatMoneyCents((*_statement.*item.cents)()));
    }
    QList<StatementRow> rows = _filteredRows();
    // Read before the move below, after which `rows` can no longer be relied on.
    const bool none = rows.isEmpty();
    // Set even when empty, so the table does not keep rows of an earlier period or search.
    _table->setRows(std::move(rows));
    if (none) {
        _empty->setText(_searchText.isEmpty() ? kEmptyPeriod : kNoMatch);
        _tableOrEmpty->setCurrentWidget(_empty);
    } else {
        _tableOrEmpty->setCurrentWidget(_table);
    }
}
