/*
 * Shows one person as a column of cards, filled from six server reads and from the app's stores.
 * The first show starts load, which takes over its results only when all six reads succeeded and
 * no newer load has begun. rebuild then drops the cards and makes them again from the member
 * fields, working out sums, contacts, network and insight afresh. Names and a saved record can
 * also arrive through the store's signals; during a load they are kept in the fields, and the
 * load's own rebuild draws them.
 */
#include "screens/people/person_profile_screen.h"

#include "models/format_money.h"
#include "models/money_amount.h"
#include "models/person_contacts.h"
#include "models/relation_types.h"
#include "platform/clock.h"
#include "platform/platform.h"
#include "providers/app_stores.h"
#include "providers/auth_provider.h"
#include "providers/person_provider.h"
#include "providers/task_provider.h"
#include "providers/transaction_provider.h"
#include "screens/money/account_statement_screen.h"
#include "screens/people/people_styles.h"
#include "screens/people/person_avatar.h"
#include "screens/people/person_detail_screen.h"
#include "screens/people/phone_dialer.h"
#include "services/request_scope.h"
#include "utils/detached_task.h"
#include "widgets/elided_label.h"
#include "widgets/flow_layout.h"
#include "widgets/icon_view.h"
#include "widgets/info_row.h"
#include "widgets/navigator.h"
#include "widgets/onboarding_targets.h"
#include "widgets/page_app_bar.h"
#include "widgets/plain_tool_tip.h"
#include "widgets/progress_spinner.h"
#include "widgets/pull_refresh_area.h"
#include "widgets/scroll_column.h"
#include "widgets/section_card.h"
#include "widgets/stat_box.h"
#include "widgets/text_label.h"
#include "widgets/theme/style_roles.h"
#include "widgets/theme/theme.h"
#include "widgets/ui_context.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace {

using namespace theme;
using icons::Icon;

const QString kUntitledPage = QStringLiteral("人物档案");
const QString kDeletedContact = QStringLiteral("已删除联系人");

// One request of a load, run to its end: its value or its failure.
template <typename T>
struct Settled {
    // After settle, value is set when error is null, so load must look at error before it
    // dereferences value.
    std::optional<T> value;
    std::exception_ptr error;
};

// Turns a failure into a plain result, so waiting for one request does not throw. load can then
// wait for all six in turn without leaving at the first failure while others are still running.
template <typename T>
QCoro::Task<Settled<T>> settle(QCoro::Task<T> task)
{
    Settled<T> out;
    try {
        auto value = co_await std::move(task);
        out.value = std::move(value);
    } catch (...) {
        out.error = std::current_exception();
    }
    co_return out;
}

// Whole yuan, half a yuan rounding away from zero.
QString wholeYuan(std::optional<qint64> total)
{
    // A sum that could not be given shows as a fixed text, not as zero.
    if (!total)
        return kNoMoneyFigure;
    const qint64 cents = *total;
    const qint64 magnitude = cents < 0 ? -cents : cents;
    // Adding 50 before the integer division does the rounding: 149 cents give 199 / 100 = 1, and
    // 150 give 200 / 100 = 2. Working on the magnitude makes -150 come out as -2.
    const qint64 whole = (magnitude + 50) / 100;
    // The minus depends on the rounded figure, so -49 cents read "0" and not "-0".
    return (cents < 0 && whole > 0 ? QStringLiteral("-") : QString()) + QString::number(whole);
}

// A one-line text cut with an ellipsis to the width it gets.
ElidedLabel *elidedText(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
{
    auto *label = new ElidedLabel(text, parent);
    label->setFont(font);
    theme::setTextColor(label, color);
    // The label may cut the text, so the tooltip carries all of it.
    label->setToolTip(plainToolTip(text));
    return label;
}

// A rounded pill: a tint, a border, an optional icon and its texts. A tap runs
// the action when there is one.
class Pill : public QWidget {
public:
    Pill(const QColor &fill, const QColor &border, QMargins padding, QWidget *parent)
        : QWidget(parent), _fill(fill), _border(border)
    {
        _row = new QHBoxLayout(this);
        _row->setContentsMargins(padding);
        _row->setSpacing(metrics::space4);
        // Fixed in both directions, so a layout does not stretch the pill past its content;
        // _makeIouLine loosens the width for its own line.
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QHBoxLayout *row() const { return _row; }
    void setAction(std::function<void()> action)
    {
        _action = std::move(action);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // A pen paints half its width on either side of the outline. Half a pixel inwards keeps a
        // one-pixel border from being cut off at the widget's edge.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        // The radius is capped at half the height, where the ends become half circles: a widget 24
        // pixels high has a box of 23 and a radius of at most 11.5.
        const qreal radius = qMin<qreal>(st::personProfileScreen.pillMaxRadius, box.height() / 2.0);
        p.setPen(QPen(_border, metrics::hairline));
        p.setBrush(_fill);
        p.drawRoundedRect(box, radius, radius);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The release must fall inside the pill, so sliding off before letting go cancels the tap.
        // The pill is the timer's context: if it is destroyed before the timer fires, the action
        // does not run.
        if (_action && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            // The action may push a page; run it once this event is done.
            QTimer::singleShot(0, this, [action = _action] { action(); });
            return;
        }
        QWidget::mouseReleaseEvent(event);
    }

private:
    QColor _fill;
    QColor _border;
    QHBoxLayout *_row;
    std::function<void()> _action;
};

QColor withAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(alpha);
    return color;
}

Icon contactIcon(const QString &type)
{
    if (type == QLatin1String("phone"))
        return Icon::Phone;
    if (type == QLatin1String("landline"))
        return Icon::Call;
    if (type == QLatin1String("email"))
        return Icon::Email;
    if (type == QLatin1String("wechat"))
        return Icon::Chat;
    if (type == QLatin1String("qq"))
        return Icon::Forum;
    if (type == QLatin1String("address"))
        return Icon::LocationOn;
    // Any other type still gets its row, with a general contact icon.
    return Icon::ContactPage;
}

const theme::PersonProfileScreenStyle &kSt = st::personProfileScreen;

// Empties a layout down through its nested layouts. The recursion is needed because the widgets in
// an inner layout belong to their parent widget, and deleting the layout alone would leave them on
// the page.
void clearLayout(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // Hiding and unparenting take the widget off the page at once, before new cards are
            // added. Deletion waits for the event loop, so code still running in the widget is not
            // left with a dead object.
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        } else if (QLayout *inner = item->layout()) {
            clearLayout(inner);
        }
        // takeAt hands the item over to the caller. For a nested layout the item is the layout
        // itself, so this deletes it after it has been emptied.
        delete item;
    }
}

// The person's own account of money lent and borrowed, if there is one.
std::optional<Account> iouAccountFor(const QList<Account> &accounts, const QString &id)
{
    // The first match wins. An account without a person id compares as an empty string, which
    // cannot match here because load returns early when the page's own id is empty.
    for (const Account &account : accounts) {
        if (account.accountType() == QLatin1String("iou") && account.personId().value_or(QString()) == id)
            return account;
    }
    return std::nullopt;
}

}  // namespace

// Builds the fixed frame, the bar and the scroll area, and draws the cards once from the record
// given. The server is not asked until the page is first shown.
PersonProfileScreen::PersonProfileScreen(AppStores &stores, Person person, QWidget *parent)
    : QWidget(parent), _stores(stores), _person(std::move(person))
{
    setObjectName(QStringLiteral("personProfileScreen"));
    setAttribute(Qt::WA_StyledBackground);
    theme::setRole(this, theme::Role::Page);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    _bar = new PageAppBar(kUntitledPage, this);
    connect(_bar, &PageAppBar::backRequested, this, &PersonProfileScreen::leave);
    _editButton = new QToolButton(_bar);
    _editButton->setObjectName(QStringLiteral("editButton"));
    _editButton->setToolTip(QStringLiteral("编辑"));
    _editButton->setIcon(icons::icon(Icon::Edit, palette::text));
    _editButton->setIconSize(QSize(kSt.editIcon, kSt.editIcon));
    _editButton->setCursor(Qt::PointingHandCursor);
    setButtonVariant(_editButton, ButtonVariant::Icon);
    if (auto *barRow = qobject_cast<QHBoxLayout *>(_bar->layout()))
        barRow->addWidget(_editButton);
    connect(_editButton, &QToolButton::clicked, this,
            [this] { startDetached([this] { return edit(); }, QStringLiteral("person dossier: edit")); });
    outer->addWidget(_bar);

    _scroll = new PullRefreshArea(ScrollColumn::Narrowed, this);
    _scroll->setObjectName(QStringLiteral("personProfileScroll"));
    connect(_scroll, &PullRefreshArea::refreshRequested, this, &PersonProfileScreen::startLoad);
    // The user's names come from the cache as it is read, maybe after the load.
    connect(&_stores.persons(), &PersonProvider::namesChanged, this, [this] {
        // takeKnownNames stands first so that it runs during a load too. Just the redraw is
        // skipped then, since the load ends with one of its own.
        if (takeKnownNames() && !_isLoading)
            rebuild();
    });
    connect(&_stores.persons(), &PersonProvider::changed, this, [this] {
        // Store changes matter here only while a save waits to be picked up; at other times the
        // page keeps its own record.
        if (_savedRecordAwaited)
            takeStoresRecord();
    });
    outer->addWidget(_scroll, 1);

    _cards = _scroll->content();
    _cards->setObjectName(QStringLiteral("personProfileBody"));
    _cardsLayout = _scroll->column();

    // Needs _bar, _cards and _cardsLayout, so it comes after all three are set.
    rebuild();
}

void PersonProfileScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A page is shown again whenever it comes back into view, and that must not load it a second
    // time.
    if (_started)
        return;
    _started = true;
    // After the first frame.
    QTimer::singleShot(0, this, &PersonProfileScreen::startLoad);
}

void PersonProfileScreen::startLoad()
{
    startDetached([this] { return load(); }, QStringLiteral("person dossier: load"));
}

void PersonProfileScreen::leave()
{
    if (Navigator *nav = Navigator::of(this))
        nav->pop();
}

// Reads everything the page needs and applies it in one go. It also runs for a pull to refresh and
// after an edit, so two loads can overlap; the generation decides which of them may write.
QCoro::Task<void> PersonProfileScreen::load()
{
    QPointer<PersonProfileScreen> self(this);
    // If load 2 starts while load 1 is waiting, load 1 later finds 1 != 2 and leaves without
    // touching the fields or _isLoading, which by then belong to load 2.
    const quint64 generation = ++_loadGeneration;
    const QString id = _person.id();
    // Without a token or an id there is nothing to ask for, so the page settles on what it has.
    // The generation has already gone up, so an earlier load still waiting is dropped as well.
    if (!_stores.auth().hasToken() || id.isEmpty()) {
        _isLoading = false;
        rebuild();
        co_return;
    }
    // Redraws only when the flag changes: a second load finds the spinner already on the page.
    if (!_isLoading) {
        _isLoading = true;
        rebuild();
    }
    PersonProvider &people = _stores.persons();
    TransactionProvider &money = _stores.transactions();

    // All six start here, before the first wait, each read for this page.
    const auto forThis = [this](auto start) { return settle(RequestScope::call(this, start)); };
    // The lambdas refer to id, people and money by reference. These live in the coroutine's frame
    // and so last through the waits below.
    auto personTask = forThis([&] { return people.fetchPerson(id); });
    auto relationsTask = forThis([&] { return people.fetchRelations(id); });
    auto peopleTask = forThis([&] { return people.fetchPersons(500); });
    auto tasksTask = forThis([&] { return _stores.tasks().fetchTasksOf(id); });
    auto transactionsTask = forThis([&] { return money.fetchTransactionsOf(id); });
    auto accountsTask = forThis([&] { return money.fetchAccounts(); });

    // The requests are already under way, so waiting in turn takes about as long as the slowest
    // one, whatever order they finish in.
    auto person = co_await std::move(personTask);
    auto relations = co_await std::move(relationsTask);
    auto persons = co_await std::move(peopleTask);
    auto tasks = co_await std::move(tasksTask);
    auto transactions = co_await std::move(transactionsTask);
    auto accounts = co_await std::move(accountsTask);
    // Up to here only locals were used after the waits. The page may have been closed meanwhile,
    // so this check must come before any member is read.
    if (!self)
        co_return;
    if (generation != _loadGeneration)
        co_return;  // a newer load is running and will apply its own results
    // One failure discards all six results. The page keeps what it showed before, rather than a
    // mix of new and old data.
    if (person.error || relations.error || persons.error || tasks.error || transactions.error || accounts.error) {
        _isLoading = false;
        rebuild();
        co_return;
    }

    // The server's record answers for any save before it.
    _savedRecordAwaited = false;
    // _takePeople writes to the store. Should that signal a change, the flag lowered just above
    // keeps takeStoresRecord from running in the middle of this update.
    QHash<QString, QString> names = _takePeople(*persons.value);
    std::optional<Account> iou = iouAccountFor(accounts.value->accounts, id);

    // There are two layers of optional: the outer one is the settled request, the inner one the
    // person. A successful answer without a person leaves the current record in place.
    if (person.value->has_value())
        _person = **person.value;
    _relations = *relations.value;
    _names = std::move(names);
    // Must follow the assignment to _names, which would otherwise wipe out the names added here.
    // It fills gaps only, so a name the load brought is not replaced.
    takeKnownNames();
    _tasks = *tasks.value;
    _transactions = *transactions.value;
    _iouAccount = std::move(iou);
    // Lowered before rebuild, which would otherwise draw the spinner again.
    _isLoading = false;
    rebuild();
}

// A related person past the people read is still one of the user's people:
// the names the store knows fill in those the load did not bring.
bool PersonProfileScreen::takeKnownNames()
{
    // Tells the caller whether anything was new, so that a signal bringing nothing new costs no
    // redraw. Names already held are left as they are, even if the store has another.
    bool added = false;
    const PersonNames &known = _stores.persons().namesById();
    for (auto it = known.cbegin(); it != known.cend(); ++it) {
        if (!_names.contains(it.key())) {
            _names.insert(it.key(), it.value());
            added = true;
        }
    }
    return added;
}

// The people's names by id; the records go into the store as well.
QHash<QString, QString> PersonProfileScreen::_takePeople(const QList<Person> &persons)
{
    QHash<QString, QString> names;
    for (const Person &p : persons) {
        // A record without a stored id cannot be looked up by a relation, so it is left out of the
        // names, though it still goes to the store.
        if (const std::optional<QString> pid = p.storedId())
            names.insert(*pid, p.name());
    }
    _stores.persons().setAll(persons);
    return names;
}

// Opens the editor and waits for it to close. The page itself may be gone by then, hence the check
// of self before any member is used.
QCoro::Task<void> PersonProfileScreen::edit()
{
    QPointer<PersonProfileScreen> self(this);
    const bool saved = co_await PersonDetailScreen::open(this, _stores, _person);
    if (!self)
        co_return;
    if (saved) {
        // A save the server did not take lives in the cache and the store
        // alone, and a reload that fails keeps the page as it was: the page
        // takes the store's record once the store holds it.
        _savedRecordAwaited = true;
        takeStoresRecord();
    }
    // Runs after a cancelled edit as well, so the page is refreshed either way.
    co_await load();
}

// Called right after a save and again on store changes while the flag is up. If the store does not
// hold the person yet, it returns with the flag still raised, and the next change tries again.
void PersonProfileScreen::takeStoresRecord()
{
    const QString id = _person.id();
    const QList<Person> &people = _stores.persons().loadedPersons();
    const auto it = std::find_if(people.cbegin(), people.cend(), [&id](const Person &p) { return p.id() == id; });
    if (it == people.cend())
        return;
    _savedRecordAwaited = false;
    _person = *it;
    // A load under way shows it when it ends.
    if (!_isLoading)
        rebuild();
}

void PersonProfileScreen::openGraph()
{
    // The handler is set from outside; without one the graph button does nothing.
    if (onOpenGraph)
        onOpenGraph(_person.id(), _person.name());
}

void PersonProfileScreen::openPerson(const QString &id, const QString &name)
{
    Navigator *nav = Navigator::of(this);
    if (!nav)
        return;
    // The new page starts with just an id and a name, enough to draw its header; its own load
    // brings the rest.
    auto *page = new PersonProfileScreen(_stores, Person::named(id, name));
    // Passed along so that the graph button also works on pages reached through a chain of people.
    page->onOpenGraph = onOpenGraph;
    nav->push(page);
}

void PersonProfileScreen::openIouStatement()
{
    Navigator *nav = Navigator::of(this);
    // The tap runs from a timer, after the event that caused it, and a load may have taken the
    // account away in between, so it is checked again here.
    if (!nav || !_iouAccount)
        return;
    // An empty icon is turned into none, so the statement page gets a single form of "no icon".
    std::optional<QString> icon = _iouAccount->icon();
    if (icon && icon->isEmpty())
        icon.reset();
    nav->push(new AccountStatementScreen(_stores, _iouAccount->id(), _iouAccount->name(), icon));
}

void PersonProfileScreen::dial(const QString &value)
{
    PhoneDialer::dialQuietly(value, dialLauncher);
}

// ---- derived values

std::optional<qint64> PersonProfileScreen::expenseCents() const
{
    // Adds up cents and leaves the rounding to wholeYuan. Two payments of 1.40 make 280 cents and
    // show as 3; rounding each of them first would give 2.
    CentsSum sum;
    for (const Transaction &t : _transactions) {
        if (t.direction() == TransactionDirection::expense)
            sum += t.amountCents();
    }
    return sum.value();
}

// The same sum over the other direction. A transaction that is neither expense nor income is in
// neither figure, though the card's count includes it.
std::optional<qint64> PersonProfileScreen::incomeCents() const
{
    CentsSum sum;
    for (const Transaction &t : _transactions) {
        if (t.direction() == TransactionDirection::income)
            sum += t.amountCents();
    }
    return sum.value();
}

// Gives the trimmed, non-blank ways to reach the person. The entries of the contact list come
// first; the single fields are read only when that list yields nothing, so the two sources are not
// mixed.
QList<PersonProfileScreen::ContactMethod> PersonProfileScreen::contacts() const
{
    QList<ContactMethod> out;
    for (const ContactEntry &item : contactItems(_person.contacts())) {
        const QString value = item.value.trimmed();
        if (!value.isEmpty())
            out.append({item.type, value});
    }
    if (!out.isEmpty())
        return out;
    // The keys are the type names contactIcon and buildContactsCard compare against, so these
    // values get the same icons and call button as list entries.
    const QList<QPair<QString, QString>> legacyFields{{QStringLiteral("phone"), _person.phone()},
                                                      {QStringLiteral("email"), _person.email()},
                                                      {QStringLiteral("wechat"), _person.wechat()},
                                                      {QStringLiteral("address"), _person.address()}};
    for (const auto &[key, text] : legacyFields) {
        const QString value = text.trimmed();
        if (!value.isEmpty())
            out.append({key, value});
    }
    return out;
}

// Gives the far end of each relation, whichever side it was stored from. On the page of person 7,
// both 7 to 9 and 9 to 7 give 9.
QList<PersonProfileScreen::NetworkEntry> PersonProfileScreen::network() const
{
    QList<NetworkEntry> out;
    const QString self = _person.id();
    for (const PersonRelation &relation : _relations) {
        const QString from = relation.personId().value_or(QString());
        const QString to = relation.relatedPersonId();
        const QString other = from == self ? to : from;
        // A missing person id reads as an empty string. If that is the far end there is nobody to
        // open, so the relation is left out.
        if (other.isEmpty())
            continue;
        // A name not found in _names falls back to the text for a deleted contact, so a chip does
        // not show a bare id.
        out.append({other, _names.value(other, kDeletedContact), relation.relationType(), relation.relationLabel()});
    }
    return out;
}

// Any status other than completed or cancelled counts as open. The order of _tasks is kept, and
// the commitments card shows the first few in that order.
QList<Task> PersonProfileScreen::pendingTasks() const
{
    QList<Task> out;
    for (const Task &task : _tasks) {
        const TaskStatus status = task.status();
        if (status != TaskStatus::completed && status != TaskStatus::cancelled)
            out.append(task);
    }
    return out;
}

// Goes by the title alone: the first task whose title contains 生日 is taken, whatever its date or
// status.
std::optional<Task> PersonProfileScreen::birthdayTask() const
{
    for (const Task &task : _tasks) {
        if (task.title().contains(QStringLiteral("生日")))
            return task;
    }
    return std::nullopt;
}

std::optional<QDateTime> PersonProfileScreen::lastContact() const
{
    // A date recorded on the person wins outright, even over a later transaction. The search below
    // is for people without one.
    if (auto date = _person.lastContactDate())
        return date;
    std::optional<QDateTime> latest;
    // Keeps the later of two dates and ignores missing ones. A transaction ten days ago and a task
    // created three days ago give three days ago.
    auto consider = [&latest](const std::optional<QDateTime> &date) {
        if (date && (!latest || *date > *latest))
            latest = date;
    };
    for (const Transaction &t : _transactions) {
        std::optional<QDateTime> date = t.date();
        // A transaction without a date of its own counts from when it was entered.
        if (!date)
            date = t.createdAt();
        consider(date);
    }
    for (const Task &task : _tasks)
        consider(task.createdAt());
    return latest;
}

std::optional<qint64> PersonProfileScreen::daysSinceContact() const
{
    const std::optional<QDateTime> last = lastContact();
    if (!last)
        return std::nullopt;
    const QDate today = Platform::clock().now().date();
    // Counts calendar days and not spans of 24 hours: a contact at 23:50 is already 1 day ago at
    // 00:10, twenty minutes later.
    return last->date().daysTo(today);
}

// Picks one line for the top of the page. The tests run in order of importance and the first that
// holds wins, so moving one changes what people see: a long silence hides a birthday, and a
// birthday hides open tasks.
PersonProfileScreen::Insight PersonProfileScreen::insight() const
{
    const std::optional<qint64> days = daysSinceContact();
    // 90 days is the first value that counts; 89, or no known contact at all, falls through to the
    // next test.
    if (days && *days >= 90)
        return {Icon::WavingHand, palette::amber, "amber",
                QStringLiteral("已经有 %1 天没联系了，该打个招呼").arg(*days)};
    if (const std::optional<Task> birthday = birthdayTask())
        return {Icon::Cake, palette::coral, "coral",
                QStringLiteral("「%1」已记在日程里，别错过").arg(birthday->title())};
    const qsizetype pending = pendingTasks().size();
    if (pending > 0)
        return {Icon::Checklist, palette::primary, "primary",
                QStringLiteral("答应 TA 的 %1 件事还没完成").arg(pending)};
    // The total adds both directions instead of setting one against the other: 300 yuan spent and
    // 200 received make 30000 + 20000 cents and read ¥500.
    if (!_transactions.isEmpty())
        return {Icon::SwapHoriz, palette::success, "success",
                QStringLiteral("你们共有 %1 笔往来，合计 ¥%2")
                    .arg(_transactions.size())
                    .arg(wholeYuan((CentsSum(expenseCents()) += incomeCents()).value()))};
    const qsizetype network = this->network().size();
    // Reached only when nothing above applied. Without relations either, the line asks for more
    // details about the person.
    if (network == 0)
        return {Icon::Sparkle, palette::primary, "primary", QStringLiteral("补全资料，让这段关系更立体")};
    return {Icon::Hub, palette::primary, "primary", QStringLiteral("通过 TA 认识 %1 位联系人").arg(network)};
}

// Month and day are padded to two digits, so the 7th of March ends in -03-07 and dates line up in
// a column.
QString PersonProfileScreen::fmtDate(const QDateTime &date)
{
    const QDate d = date.date();
    return QStringLiteral("%1-%2-%3")
        .arg(d.year())
        .arg(d.month(), 2, 10, QLatin1Char('0'))
        .arg(d.day(), 2, 10, QLatin1Char('0'));
}

// ---- the page

void PersonProfileScreen::rebuild()
{
    // Redraws the whole page from the fields; no card is updated in place. Pointers to widgets
    // inside the cards are therefore good only until the next call.
    _bar->setTitle(name().isEmpty() ? kUntitledPage : name());
    clearLayout(_cardsLayout);
    // The old card has just been handed over for deletion, so the pointer is cleared until a new
    // one is made.
    _moneyCard = nullptr;

    const int pad = ui::padding(this);
    _cardsLayout->addWidget(buildHeader());

    auto *cards = new QVBoxLayout;
    cards->setContentsMargins(pad, metrics::space16, pad, metrics::space24);
    cards->setSpacing(metrics::space12);
    cards->addWidget(buildInsight());
    // The layout's own gap of space12 still applies, so adding the difference puts the money card
    // space16 below the insight. The spinner further down gets its space24 the same way.
    cards->addSpacing(metrics::space16 - metrics::space12);
    _moneyCard = buildMoneyCard();
    cards->addWidget(_moneyCard);
    cards->addWidget(buildCommitmentsCard());
    cards->addWidget(buildDaysCard());
    cards->addWidget(buildNetworkCard());
    if (SectionCard *contacts = buildContactsCard())
        cards->addWidget(contacts);
    if (_isLoading) {
        cards->addSpacing(metrics::space24 - metrics::space12);
        auto *spinner = new ProgressSpinner(kSt.spinner, kSt.spinnerStroke, palette::primary, _cards);
        spinner->setObjectName(QStringLiteral("loadingSpinner"));
        cards->addWidget(spinner, 0, Qt::AlignHCenter);
    }
    _cardsLayout->addLayout(cards);
    _cardsLayout->addStretch(1);
    // Sent after all cards are in the layout, so a listener finds the new widgets and not the old
    // ones.
    Q_EMIT rebuilt();
}

QWidget *PersonProfileScreen::buildHeader()
{
    const QString name = this->name();
    const int pad = ui::padding(this);
    const qreal scale = ui::fontScale(this);

    auto *header = new QWidget(_cards);
    header->setObjectName(QStringLiteral("profileHeader"));
    header->setAttribute(Qt::WA_StyledBackground);
    theme::setRole(header, theme::Role::ProfileHeader);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(pad, metrics::space24, pad, metrics::space16);
    row->setSpacing(metrics::space16);
    row->addWidget(new PersonAvatar(name, kSt.avatar, kSt.avatarLetter, header), 0, Qt::AlignTop);

    auto *column = new QVBoxLayout;
    column->setSpacing(0);
    column->setContentsMargins(0, 0, 0, 0);
    auto *nameLabel = elidedText(name.isEmpty() ? QStringLiteral("未命名") : name, theme::font(kSt.name, scale),
                                 kSt.name.color, header);
    nameLabel->setObjectName(QStringLiteral("profileName"));
    column->addWidget(nameLabel);

    // Empty parts are left out before joining, so there is no stray dot, and with neither part the
    // line and its spacing are skipped.
    QStringList job;
    if (!_person.company().isEmpty())
        job << _person.company();
    if (!_person.title().isEmpty())
        job << _person.title();
    if (!job.isEmpty()) {
        column->addSpacing(metrics::space4);
        auto *jobLabel = elidedText(job.join(QStringLiteral(" · ")), theme::font(kSt.job), kSt.job.color, header);
        jobLabel->setObjectName(QStringLiteral("profileJob"));
        column->addWidget(jobLabel);
    }

    const QString relation = _person.myRelationType();
    const std::optional<QString> introducer = _person.introducedBy();
    // The introducer is stored as an id. The tag appears only when a name for it is known, which
    // can be later than the first drawing, once names arrive.
    const bool introducerKnown = introducer && _names.contains(*introducer);
    // The row of tags and the space above it are made only when at least one tag will go in.
    if (!relation.isEmpty() || introducerKnown) {
        column->addSpacing(kSt.tagsTop);
        auto *tags = new QWidget(header);
        auto *flow = new FlowLayout(tags, metrics::space8, kSt.tagRowGap);
        flow->setContentsMargins(0, 0, 0, 0);
        auto addTag = [&](Icon icon, const QString &text, const QColor &color) {
            auto *tag = new Pill(Qt::transparent, palette::divider, kSt.tagPadding, tags);
            tag->setObjectName(QStringLiteral("profileTag"));
            tag->row()->addWidget(new IconView(icons::glyph(icon), kSt.tagIcon, color, tag));
            tag->row()->addWidget(textLabel(text, theme::font(kSt.tag), color, tag));
            flow->addWidget(tag);
        };
        if (!relation.isEmpty())
            addTag(Icon::Label, relation, QColor::fromRgba(relationTypeColor(relation, palette::primary.argb)));
        if (introducerKnown)
            addTag(Icon::PersonAdd, _names.value(*introducer) + QStringLiteral(" 介绍"), palette::textSecondary);
        column->addWidget(tags);
    }
    // The avatar can be taller than the texts; the stretch takes up the rest, so the texts stay at
    // the top.
    column->addStretch(1);
    row->addLayout(column, 1);
    return header;
}

QWidget *PersonProfileScreen::buildInsight()
{
    const Insight insight = this->insight();
    auto *box = new QWidget(_cards);
    box->setObjectName(QStringLiteral("insightBox"));
    box->setAttribute(Qt::WA_StyledBackground);
    theme::setRole(box, theme::Role::InsightBox);
    // The box is coloured through the style sheet by tone, while the icon takes insight.color
    // directly. The two must be chosen to match in insight().
    theme::setStyleState(box, "tone", QString::fromLatin1(insight.tone));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(kSt.insightPadding);
    row->setSpacing(kSt.insightGap);
    row->addWidget(new IconView(icons::glyph(insight.icon), kSt.insightIcon, insight.color, box), 0, Qt::AlignTop);
    auto *text = new QLabel(spacedText(insight.text, kSt.insight.pixelSize, kSt.insight.lineHeight), box);
    // The line height needs markup; spacedText escapes the text itself.
    text->setTextFormat(Qt::RichText);
    text->setObjectName(QStringLiteral("insightText"));
    text->setWordWrap(true);
    text->setFont(theme::font(kSt.insight));
    theme::setTextColor(text, kSt.insight.color);
    row->addWidget(text, 1);
    return box;
}

SectionCard *PersonProfileScreen::buildMoneyCard()
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The line needs both an account and a known balance. A balance of zero is known, so it is
    // shown too.
    if (_iouAccount) {
        if (const std::optional<double> balance = _iouAccount->balance()) {
            column->addWidget(_makeIouLine(*balance, body));
            column->addSpacing(metrics::space12);
        }
    }

    auto *stats = new QHBoxLayout;
    stats->setSpacing(metrics::space12);
    auto *expense =
        new StatBox(QStringLiteral("支出"), QStringLiteral("¥") + wholeYuan(expenseCents()), palette::error, body);
    expense->setObjectName(QStringLiteral("expenseBox"));
    auto *income =
        new StatBox(QStringLiteral("收入"), QStringLiteral("¥") + wholeYuan(incomeCents()), palette::success, body);
    income->setObjectName(QStringLiteral("incomeBox"));
    stats->addWidget(expense, 1);
    stats->addWidget(income, 1);
    column->addLayout(stats);

    if (_transactions.isEmpty()) {
        column->addWidget(new InfoRow(icons::glyph(Icon::History), QStringLiteral("还没有往来记录"), body));
    } else {
        // Nothing is sorted here: the first entry is presented as the latest, so _transactions has
        // to arrive newest first.
        const Transaction &latest = _transactions.first();
        QString what = latest.description();
        // Falls back from the description to the category and then to general words, so the row
        // does not show an amount without a subject.
        if (what.isEmpty())
            what = latest.category();
        if (what.isEmpty())
            what = QStringLiteral("一笔往来");
        const QString sign =
            latest.direction() == TransactionDirection::expense ? QStringLiteral("-") : QStringLiteral("+");
        column->addSpacing(metrics::space12);
        // arg with several strings fills all the places in one pass, so a description that happens
        // to contain "%2" stays as typed. Chained calls would replace text inside it.
        column->addWidget(new InfoRow(
            icons::glyph(Icon::History),
            QStringLiteral("最近：%1 %2¥%3").arg(what, sign, formatMoneyPlainCents(latest.amountCents())), body));
    }

    auto *card = new SectionCard(icons::glyph(Icon::Wallet), QStringLiteral("往来"), body,
                                 textLabel(QStringLiteral("%1 笔").arg(_transactions.size()), kSt.count), _cards);
    card->setObjectName(QStringLiteral("moneyCard"));
    OnboardingTargets::tag(card, QStringLiteral("person.profile.money"));
    return card;
}

// What the user is owed by the person, or owes; opens the account's statement.
QWidget *PersonProfileScreen::_makeIouLine(double balance, QWidget *body)
{
    // The sign is told by colour, icon and wording, and the amount is drawn without it: -12.5
    // becomes 应付 in the error colour with an amount of 12.5. Zero counts as owed to the user.
    const bool owed = balance >= 0;
    const QColor color = owed ? palette::success : palette::error;
    // The line opens the account's statement.
    auto *line = new Pill(Qt::transparent, Qt::transparent, kSt.iouPadding, body);
    line->setObjectName(QStringLiteral("iouLine"));
    // Overrides the pill's fixed width, so the whole row can be tapped and the amount sits at its
    // far end.
    line->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    line->setAction([this] { openIouStatement(); });
    QHBoxLayout *row = line->row();
    row->setSpacing(metrics::space8);
    row->addWidget(new IconView(icons::glyph(owed ? Icon::TrendingUp : Icon::TrendingDown), kSt.lineIcon, color, body));
    auto *label = textLabel(QStringLiteral("对 TA ") + (owed ? QStringLiteral("应收") : QStringLiteral("应付")),
                            theme::font(kSt.body), kSt.body.color, body);
    label->setObjectName(QStringLiteral("iouLabel"));
    row->addWidget(label, 1);
    auto *amount = textLabel(QStringLiteral("¥") + formatMoneyPlainCents(centsOf(std::abs(balance))),
                             theme::font(kSt.iouAmount), color, body);
    amount->setObjectName(QStringLiteral("iouAmount"));
    row->addWidget(amount);
    row->addWidget(new IconView(icons::glyph(Icon::ChevronRight), kSt.lineIcon, palette::chevronGrey, body));
    return line;
}

SectionCard *PersonProfileScreen::buildCommitmentsCard()
{
    const QList<Task> pending = pendingTasks();
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(metrics::space8);
    if (pending.isEmpty()) {
        column->addWidget(new InfoRow(icons::glyph(Icon::CheckCircle), QStringLiteral("没有未完成的事，很棒"), body));
    } else {
        // At most three rows, to keep the card short, while the count in its header covers all
        // open tasks: with five open there are three rows and "5 项待办".
        for (qsizetype i = 0; i < qMin<qsizetype>(3, pending.size()); ++i) {
            const Task &task = pending[i];
            auto *row = new QWidget(body);
            row->setObjectName(QStringLiteral("pendingTaskRow"));
            auto *line = new QHBoxLayout(row);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(metrics::space8);
            line->addWidget(new IconView(icons::glyph(Icon::CircleOutline), kSt.taskIcon, palette::primary, row));
            line->addWidget(elidedText(task.title(), theme::font(kSt.body), kSt.body.color, row), 1);
            if (const std::optional<QDateTime> start = task.startDate())
                line->addWidget(textLabel(fmtDate(*start), kSt.date, row));
            column->addWidget(row);
        }
    }
    auto *card = new SectionCard(icons::glyph(Icon::Handshake), QStringLiteral("承诺"), body,
                                 textLabel(QStringLiteral("%1 项待办").arg(pending.size()), kSt.count), _cards);
    card->setObjectName(QStringLiteral("commitmentsCard"));
    return card;
}

SectionCard *PersonProfileScreen::buildDaysCard()
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(metrics::space4);
    // Remembers whether any of the three rows below was added; the placeholder appears only when
    // none was.
    bool any = false;
    if (const std::optional<qint64> days = daysSinceContact()) {
        const QString when = *days == 0 ? QStringLiteral("今天") : QStringLiteral("%1 天前").arg(*days);
        column->addWidget(new InfoRow(icons::glyph(Icon::Chat), QStringLiteral("上次联系：") + when, body));
        any = true;
    }
    if (const std::optional<Task> birthday = birthdayTask()) {
        QString text = QStringLiteral("生日/纪念：") + birthday->title();
        // A birthday task without a start date still gets its row, just without the brackets.
        if (const std::optional<QDateTime> start = birthday->startDate())
            text += QStringLiteral("（") + fmtDate(*start) + QStringLiteral("）");
        column->addWidget(new InfoRow(icons::glyph(Icon::Cake), text, body));
        any = true;
    }
    if (const std::optional<QDateTime> created = _person.createdAt()) {
        column->addWidget(
            new InfoRow(icons::glyph(Icon::PersonAdd), QStringLiteral("加入：") + fmtDate(*created), body));
        any = true;
    }
    if (!any)
        column->addWidget(new InfoRow(icons::glyph(Icon::EventBusy), QStringLiteral("暂无日子记录"), body));
    auto *card = new SectionCard(icons::glyph(Icon::Today), QStringLiteral("日子"), body, nullptr, _cards);
    card->setObjectName(QStringLiteral("daysCard"));
    return card;
}

SectionCard *PersonProfileScreen::buildNetworkCard()
{
    const QList<NetworkEntry> network = this->network();
    auto *body = new QWidget;
    if (network.isEmpty()) {
        auto *column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(new InfoRow(icons::glyph(Icon::LinkOff), QStringLiteral("还没有建立人脉关系"), body));
    } else {
        auto *flow = new FlowLayout(body, metrics::space8, metrics::space8);
        flow->setContentsMargins(0, 0, 0, 0);
        for (const NetworkEntry &entry : network) {
            // One colour per relation type, used at 0.10 for the fill, 0.30 for the border and
            // 0.80 for the tail, so a chip keeps a single hue.
            const QColor color = QColor::fromRgba(relationTypeColor(entry.type, palette::primary.argb));
            auto *chip = new Pill(withAlpha(color, 0.10), withAlpha(color, 0.30), kSt.chipPadding, body);
            chip->setObjectName(QStringLiteral("networkChip"));
            chip->setProperty("personId", entry.id);
            auto *name = textLabel(entry.name, theme::font(kSt.chipName), color, chip);
            name->setObjectName(QStringLiteral("chipName"));
            chip->row()->addWidget(name);
            // The relation's own label is preferred to its type. When both are empty the chip
            // holds the name alone, with no dangling dot.
            const QString tail = entry.label.isEmpty() ? entry.type : entry.label;
            if (!tail.isEmpty())
                chip->row()->addWidget(
                    textLabel(QStringLiteral("· ") + tail, theme::font(kSt.chipTail), withAlpha(color, 0.80), chip));
            // Copies the id and name into the action, because the list they come from is a local
            // that is gone by the time of the tap.
            chip->setAction([this, id = entry.id, nameText = entry.name] { openPerson(id, nameText); });
            flow->addWidget(chip);
        }
    }
    // Made outside the branch above, so the graph can be opened even when the person has no
    // relations yet.
    auto *graph = new QPushButton(icons::icon(Icon::AccountTree, palette::primary), QStringLiteral("图谱"));
    graph->setObjectName(QStringLiteral("graphButton"));
    graph->setIconSize(QSize(kSt.graphIcon, kSt.graphIcon));
    graph->setFont(theme::font(kSt.graph));
    graph->setFixedHeight(kSt.graphHeight);
    graph->setCursor(Qt::PointingHandCursor);
    setButtonVariant(graph, ButtonVariant::Text);
    connect(graph, &QPushButton::clicked, this, &PersonProfileScreen::openGraph);
    auto *card = new SectionCard(icons::glyph(Icon::Hub), QStringLiteral("网络"), body, graph, _cards);
    card->setObjectName(QStringLiteral("networkCard"));
    return card;
}

SectionCard *PersonProfileScreen::buildContactsCard()
{
    const QList<ContactMethod> contacts = this->contacts();
    // Without contacts there is no card at all, unlike the other cards, which show a placeholder.
    // rebuild has to check for the null.
    if (contacts.isEmpty())
        return nullptr;
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(metrics::space4);
    for (const ContactMethod &contact : contacts) {
        auto *row = new QWidget(body);
        row->setObjectName(QStringLiteral("contactRow"));
        row->setProperty("contactType", contact.type);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(kSt.contactPadding);
        line->setSpacing(metrics::space12);
        line->addWidget(
            new IconView(icons::glyph(contactIcon(contact.type)), kSt.lineIcon, palette::textSecondary, row));
        line->addWidget(elidedText(contact.value, theme::font(kSt.body), kSt.body.color, row), 1);
        // Of the contact types, these two hold numbers that can be dialled; the others are shown
        // as text without a button.
        if (contact.type == QLatin1String("phone") || contact.type == QLatin1String("landline")) {
            auto *call = new QToolButton(row);
            call->setObjectName(QStringLiteral("callButton"));
            call->setToolTip(QStringLiteral("拨打"));
            call->setIcon(icons::icon(Icon::Call, palette::primary));
            call->setIconSize(QSize(kSt.callIcon, kSt.callIcon));
            call->setFixedSize(kSt.callButton, kSt.callButton);
            call->setCursor(Qt::PointingHandCursor);
            setButtonVariant(call, ButtonVariant::Icon);
            // The number is copied into the handler, since contacts is a local list that ends with
            // this method.
            connect(call, &QToolButton::clicked, this, [this, value = contact.value] { dial(value); });
            line->addWidget(call);
        }
        column->addWidget(row);
    }
    auto *card = new SectionCard(icons::glyph(Icon::ContactPhone), QStringLiteral("联系方式"), body, nullptr, _cards);
    card->setObjectName(QStringLiteral("contactsCard"));
    return card;
}
