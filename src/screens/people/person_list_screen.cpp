/*
 * Shows the people page: a header with a search field, a body that switches between a spinner, two
 * empty notices and the list, and an add button that can be dragged about. The person store holds
 * the data. Its personsChanged signal goes through the row keeper into the list's model, and its
 * changed signal picks the body's page, the banner and the footer. Loads, searches and deletions
 * run as detached coroutines that call the store and hold guarded pointers, as the page or the
 * store may be gone when they run. The first showing starts the first load and then the live
 * search.
 */
#include "screens/people/person_list_screen.h"

#include "providers/app_stores.h"
#include "providers/auth_provider.h"
#include "providers/person_provider.h"
#include "screens/people/person_list_delegate.h"
#include "screens/people/person_list_model.h"
#include "screens/people/person_list_rows.h"
#include "screens/people/person_list_styles.h"
#include "services/request_scope.h"
#include "utils/detached_task.h"
#include "widgets/app_toast.h"
#include "widgets/confirm_dialog.h"
#include "widgets/constrained_content.h"
#include "widgets/drag_to_move.h"
#include "widgets/empty_state.h"
#include "widgets/floating_action_button.h"
#include "widgets/navigator.h"
#include "widgets/notice_dialog.h"
#include "widgets/offline_banner.h"
#include "widgets/onboarding_targets.h"
#include "widgets/progress_spinner.h"
#include "widgets/search_field.h"
#include "widgets/swipe_list_style.h"
#include "widgets/swipe_list_view.h"
#include "widgets/theme/icons.h"
#include "widgets/theme/style_roles.h"
#include "widgets/theme/theme.h"
#include "widgets/ui_context.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// These ids go into setActions() and come back from actionTriggered, where the handler tells the
// two actions apart by them.
const QString kEditAction = QStringLiteral("edit");
const QString kDeleteAction = QStringLiteral("delete");

const theme::PersonListStyle &kSt = st::personList;

// The values are used as page indexes of the body, so their order must match the order in which
// the constructor adds the pages: spinner, no results, no people, list.
enum BodyPage { SpinnerPage, NoResultsPage, NoPeoplePage, ListPage };

QAbstractButton *headerIconButton(icons::Icon icon, const QString &tooltip, QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setIcon(icons::icon(icon, palette::textSecondary));
    button->setIconSize(QSize(theme::metrics::iconSize, theme::metrics::iconSize));
    button->setToolTip(tooltip);
    // The button shows an icon without text, so the tooltip also serves as the name a screen
    // reader speaks.
    button->setAccessibleName(tooltip);
    button->setCursor(Qt::PointingHandCursor);
    theme::setButtonVariant(button, theme::ButtonVariant::Icon);
    button->setFixedSize(kSt.headerButton, kSt.headerButton);
    return button;
}

}  // namespace

// The order of the steps matters. The header and the body are built into _column, _makeList() sets
// _list, _model, _rows and the footer, and the add button, the connections, the first rebuild and
// showState() then rely on these.
PersonListScreen::PersonListScreen(AppStores &stores, QWidget *parent) : QWidget(parent), _stores(stores)
{
    setObjectName(QStringLiteral("PersonListScreen"));

    _column = new QWidget(this);
    auto *column = new QVBoxLayout(_column);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(_buildHeader());
    column->addSpacing(kSt.listTop);

    _offline = new OfflineBanner(QStringLiteral("离线模式 - 显示缓存数据"), _column);
    _offline->setObjectName(QStringLiteral("offlineBanner"));
    _offline->hide();
    column->addWidget(_offline);

    _body = new QStackedWidget(_column);
    _body->setObjectName(QStringLiteral("personListBody"));
    _body->addWidget(_makeSpinnerPage());
    _addEmptyPages();
    _body->addWidget(_makeList());
    column->addWidget(_body, 1);

    auto *outer = new QVBoxLayout(this);
    outer->addWidget(new ConstrainedContent(_column, this));

    // Made after the content, so that as a later child of the page it is stacked above the list.
    // It also needs _list, to reserve room at the list's end.
    _buildDraggableFab();

    _connectRefresh();

    applyPadding();
    // The store may hold people before the page exists, and no signal will report those, so the
    // rows are built from them once here. Later changes arrive through personsChanged.
    _rows->rebuild(_stores.persons().persons());
    showState();
}

// _rows is a unique pointer, and deleting what it owns needs the complete PersonListRows, which is
// included here.
PersonListScreen::~PersonListScreen() = default;

QWidget *PersonListScreen::_makeSpinnerPage()
{
    auto *spinnerPage = new QWidget(_body);
    auto *spinnerLayout = new QVBoxLayout(spinnerPage);
    spinnerLayout->addWidget(new ProgressSpinner(kSt.spinner, kSt.spinnerStroke, palette::primary, spinnerPage), 0,
                             Qt::AlignCenter);
    return spinnerPage;
}

// No match for the search, and no people at all.
void PersonListScreen::_addEmptyPages()
{
    _noResults = new EmptyState(icons::glyph(icons::Icon::SearchOff), QStringLiteral("未找到联系人"),
                                QStringLiteral("换个关键词试试"), QString(), {}, _body);
    _noResults->setObjectName(QStringLiteral("noResults"));
    _body->addWidget(_noResults);
    _noPeople = new EmptyState(
        icons::glyph(icons::Icon::People), QStringLiteral("暂无联系人"),
        QStringLiteral("点击右下角 + 添加，或从通讯录导入"), QStringLiteral("添加联系人"),
        [this] { _openPersonDetail(); }, _body);
    _noPeople->setObjectName(QStringLiteral("noPeople"));
    _body->addWidget(_noPeople);
}

// The painted list, with its swipe actions and its paging footer.
SwipeListView *PersonListScreen::_makeList()
{
    _list = new SwipeListView(_body);
    _list->setObjectName(QStringLiteral("personList"));
    _model = new PersonListModel(this);  // outlives the view and its delegate
    // The row keeper holds references to the model and the relation types, so both must outlive
    // it. The model does: as a child of the page it is deleted after the page's own members, _rows
    // among them.
    _rows = std::make_unique<PersonListRows>(*_model, _stores.relationTypes());
    _delegate = new PersonListDelegate(_list, *_model);
    _list->setItemDelegate(_delegate);
    _list->setModel(_model);
    _list->setActions({{kEditAction, icons::Icon::Edit, QStringLiteral("修改"), palette::primary},
                       {kDeleteAction, icons::Icon::Delete, QStringLiteral("删除"), palette::error}});
    connect(_list, &SwipeListView::rowActivated, this, [this](const QModelIndex &index) { openPerson(index.row()); });
    connect(_list, &SwipeListView::actionTriggered, this, [this](const QModelIndex &index, const QString &action) {
        if (!index.isValid() || index.row() >= _model->rowCount())
            return;
        // A copy, because the row may move or go while the editor opens or the confirmation is
        // waiting for an answer.
        const Person person = _model->rowAt(index.row()).person;
        if (action == kEditAction) {
            _openPersonDetail(person);
        } else if (action == kDeleteAction) {
            // The page is captured as a QPointer, which turns null if the page is destroyed before
            // the body runs; the deletion is then not started.
            startDetached(
                [guard = QPointer<PersonListScreen>(this), person]() -> QCoro::Task<void> {
                    if (guard)
                        co_await guard->_deletePerson(person);
                },
                QStringLiteral("PersonListScreen.delete"));
        }
    });
    const theme::SwipeListStyle &listStyle = st::personList.list;
    _footer = new QWidget;
    _footer->setObjectName(QStringLiteral("listFooter"));
    auto *footerLayout = new QHBoxLayout(_footer);
    footerLayout->setContentsMargins(0, 0, 0, 0);
    _footerSpinner =
        new ProgressSpinner(listStyle.footerSpinner, listStyle.footerSpinnerLine, palette::primary, _footer);
    _footerSpinner->setObjectName(QStringLiteral("footerSpinner"));
    footerLayout->addWidget(_footerSpinner, 0, Qt::AlignCenter);
    _list->setFooter(_footer);
    return _list;
}

// The desktop stand-in for pulling the list, in every state of the page, and
// the other ways to load again.
void PersonListScreen::_connectRefresh()
{
    _refreshAction = new QAction(QStringLiteral("刷新"), this);
    _refreshAction->setObjectName(QStringLiteral("personList.refresh"));
    _refreshAction->setShortcuts({QKeySequence::Refresh, QKeySequence(Qt::CTRL | Qt::Key_R)});
    // The shortcut works while the focus is on the page or on one of its children, such as the
    // search field, and stays quiet when the focus is elsewhere in the window.
    _refreshAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // With this shortcut context the action must be added to a widget; being a child of the page
    // is not enough for its keys to work.
    addAction(_refreshAction);
    connect(_refreshAction, &QAction::triggered, this, &PersonListScreen::_refreshFromPull);
    connect(_list, &SwipeListView::refreshRequested, this, &PersonListScreen::_refreshFromPull);
    // Unlike a refresh by shortcut or by pulling, the banner's request loads the people again
    // without clearing the search text.
    connect(_offline, &OfflineBanner::refreshRequested, this, &PersonListScreen::_loadPersons);
    connect(_list->verticalScrollBar(), &QScrollBar::valueChanged, this, &PersonListScreen::_onScroll);
    // The two signals do different work: this one carries a description of the change and updates
    // the rows, while the next one sets which page, banner and footer are visible.
    connect(&_stores.persons(), &PersonProvider::personsChanged, this, &PersonListScreen::followStore);
    connect(&_stores.persons(), &PersonProvider::changed, this, &PersonListScreen::showState);
}

// Runs before the body is made, while the search handler connected here reaches _rows, _body and
// the footer. The field must therefore not be given text until the constructor has built them.
QWidget *PersonListScreen::_buildHeader()
{
    auto *header = new QWidget(_column);
    header->setObjectName(QStringLiteral("personListHeader"));
    auto *column = new QVBoxLayout(header);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kSt.headerGap);

    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(0);
    auto *title = new QLabel(QStringLiteral("人脉"), header);
    title->setTextFormat(Qt::PlainText);
    title->setObjectName(QStringLiteral("personListTitle"));
    setTextColor(title, palette::text);
    titleRow->addWidget(title, 1);

    _networkButton = headerIconButton(icons::Icon::Hub, QStringLiteral("我的人脉网络"), header);
    _networkButton->setObjectName(QStringLiteral("networkButton"));
    OnboardingTargets::tag(_networkButton, QStringLiteral("person.network"));
    connect(_networkButton, &QAbstractButton::clicked, this, &PersonListScreen::_onNetworkPressed);
    titleRow->addWidget(_networkButton);

    _importButton = headerIconButton(icons::Icon::FileDownload, QStringLiteral("导入通讯录"), header);
    _importButton->setObjectName(QStringLiteral("importButton"));
    OnboardingTargets::tag(_importButton, QStringLiteral("person.import"));
    connect(_importButton, &QAbstractButton::clicked, this, [guard = QPointer<PersonListScreen>(this)] {
        startDetached(
            [guard]() -> QCoro::Task<void> {
                if (guard)
                    co_await guard->_onImportPressed();
            },
            QStringLiteral("PersonListScreen.import"));
    });
    titleRow->addWidget(_importButton);
    column->addLayout(titleRow);

    _searchController =
        new SearchField(QStringLiteral("搜索姓名、公司、电话..."), SearchField::Clear::WhileText, header);
    _searchController->setObjectName(QStringLiteral("searchField"));
    _searchController->setFont(theme::font(kSt.search));
    theme::setRole(_searchController, theme::Role::ListSearch);
    // Empty states depend on the text; the listener that searches starts after the first load.
    connect(_searchController, &QLineEdit::textChanged, this, [this] {
        // No change is described, so follow() just checks that the rows number as many as the
        // store's people and that the groups still stand in the order of the relation types. It
        // rebuilds the rows if either fails.
        followStore(PersonsChange::none());
        showState();
    });
    column->addWidget(_searchController);
    return header;
}

void PersonListScreen::_buildDraggableFab()
{
    _fab = new FloatingActionButton(icons::Icon::Add, this);
    _fab->setObjectName(QStringLiteral("addPersonButton"));
    _fab->setAccessibleName(QStringLiteral("添加联系人"));
    OnboardingTargets::tag(_fab, QStringLiteral("person.add"));
    // The margins are kept in fields and rounded where they are applied, so the drag handler below
    // can go on from the same values.
    _fab->setMargins(qRound(_fabRight), qRound(_fabBottom));
    // The last row can be scrolled clear of the button where it first stands.
    _list->setEndRoom(_fab->listRoom());
    // No bounds: the button may be dragged past the page's edges.
    new DragToMove(_fab, [this](QPoint delta) {
        // The margins count from the right and bottom edges, so they shrink as the pointer moves
        // right and down: a delta of (10, 5) takes 10 from _fabRight and 5 from _fabBottom.
        _fabRight -= delta.x();
        _fabBottom -= delta.y();
        _fab->setMargins(qRound(_fabRight), qRound(_fabBottom));
    });
    connect(_fab, &QAbstractButton::clicked, this, [this] { _openPersonDetail(); });
}

QString PersonListScreen::groupLabelOf(const Person &person)
{
    return PersonListRows::labelOf(person);
}

// Gives the same groups in the same order as the list shows, with the people themselves in place
// of their positions. Members {0, 2} become persons[0] and persons[2], so the positions must be
// read against the very list that was grouped.
QList<PersonListScreen::Group> PersonListScreen::groupPersons(const QList<Person> &persons, const QStringList &types)
{
    QList<Group> groups;
    for (const PersonListRows::Group &shown : PersonListRows::groupsOf(persons, types)) {
        Group group{shown.label, shown.color, {}};
        group.people.reserve(shown.members.size());
        for (const qsizetype place : shown.members)
            group.people.append(persons[place]);
        groups.append(std::move(group));
    }
    return groups;
}

// A negative row becomes an invalid index, so a caller can test the result with isValid().
QModelIndex PersonListScreen::rowFor(const QString &personId) const
{
    const int row = _model->rowOf(personId);
    return row < 0 ? QModelIndex() : _model->index(row);
}

void PersonListScreen::_loadPersons()
{
    const AuthProvider &auth = _stores.auth();
    if (!auth.isSignedIn())
        return;
    // The store is held through a QPointer and tested inside the task, because it may be destroyed
    // between the start of the task and its body.
    QPointer<PersonProvider> persons(&_stores.persons());
    startDetachedFor(
        this,
        [persons]() -> QCoro::Task<void> {
            if (persons)
                co_await persons->loadPersons(true);
        },
        QStringLiteral("PersonListScreen.loadPersons"));
}

// The query is taken by value so that the coroutine keeps its own text; a reference could outlive
// the caller's string once the coroutine is suspended.
QCoro::Task<void> PersonListScreen::_filterPersons(QString query)
{
    const AuthProvider &auth = _stores.auth();
    if (!auth.isSignedIn())
        co_return;
    // The store applies only the latest search's answer.
    auto search = RequestScope::call(this, [&] { return _stores.persons().searchPersons(query); });
    co_await std::move(search);
}

void PersonListScreen::_resetSearch()
{
    // When the field holds text and the listener is on, clearing it already starts a search for
    // the empty text. The explicit search below covers a field that was empty to begin with, for
    // which clear() reports no change of text.
    _searchController->clear();
    startDetached(
        [guard = QPointer<PersonListScreen>(this)]() -> QCoro::Task<void> {
            if (guard)
                co_await guard->_filterPersons(QString());
        },
        QStringLiteral("PersonListScreen.resetSearch"));
}

// Signed in, the people are loaded again; signed out, the store just rereads its cache. In both
// cases the search field is cleared, though signed out the search that follows returns at its own
// sign-in check.
void PersonListScreen::_refreshFromPull()
{
    const AuthProvider &auth = _stores.auth();
    if (!auth.isSignedIn()) {
        QPointer<PersonProvider> persons(&_stores.persons());
        startDetached(
            [persons]() -> QCoro::Task<void> {
                if (persons)
                    co_await persons->refreshFromCache();
            },
            QStringLiteral("PersonListScreen.refreshFromCache"));
    } else {
        _loadPersons();
    }
    _resetSearch();
}

// The add button and the empty page call this without a person, the edit action with one. The
// callback handed to pushThen() loads the people again, so that the list can pick up what was
// edited. Without an editor factory nothing opens.
void PersonListScreen::_openPersonDetail(std::optional<Person> person)
{
    if (_openEditor)
        Navigator::pushThen(this, _openEditor(std::move(person)), [this] { _loadPersons(); });
}

// Does nothing for a row out of range, for a group's header, or while no page factory is set, so
// callers may pass a row number unchecked.
void PersonListScreen::openPerson(int row)
{
    if (row < 0 || row >= _model->rowCount() || !_openPerson)
        return;
    const PersonListRow &shown = _model->rowAt(row);
    if (shown.kind != PersonListRow::Kind::Person)
        return;
    // A copy: the page made may change the list the row lies in.
    const Person person = shown.person;
    Navigator::pushThen(this, _openPerson(person));
}

// The person is taken by value because its name and id are used in a coroutine that waits for the
// user, and the caller's copy may be gone by then.
QCoro::Task<void> PersonListScreen::_deletePerson(Person person)
{
    QPointer<PersonListScreen> self(this);
    if (!_stores.auth().isSignedIn())
        co_return;
    const bool confirmed = co_await showConfirm(this, QStringLiteral("删除联系人"),
                                                QStringLiteral("确定删除「%1」吗？").arg(person.name()));
    // The page can be destroyed while the dialog is open. The local answer and the guard are
    // tested before a member is touched, since _stores is reached through the page.
    if (!confirmed || !self)
        co_return;
    const QString id = person.id();
    // Sign-in is asked a second time because the user may have been signed out while the dialog
    // was open. A record without an id cannot be named to the store, so it ends here too.
    if (!_stores.auth().isSignedIn() || id.isEmpty())
        co_return;
    // From here on the task holds the store and the id but not the page, so closing the page does
    // not stop the deletion.
    QPointer<PersonProvider> persons(&_stores.persons());
    // No message: the row goes when the store drops the person.
    startDetached(
        [persons, id]() -> QCoro::Task<void> {
            if (persons)
                co_await persons->deletePerson(id);
        },
        QStringLiteral("PersonListScreen.deletePerson"));
}

// No import takes place here: a signed-in user gets a notice that sends them to the phone app, and
// a signed-out one gets nothing.
QCoro::Task<void> PersonListScreen::_onImportPressed()
{
    if (!_stores.auth().isSignedIn())
        co_return;
    co_await showNotice(
        this, QStringLiteral("导入通讯录"),
        QStringLiteral("请使用手机端 App 导入通讯录。\n\n在手机端导入后，登录同一账号即可自动同步到本设备。"));
}

void PersonListScreen::_onNetworkPressed()
{
    if (_stores.persons().persons().isEmpty()) {
        showSnackBar(this, QStringLiteral("暂无联系人"));
        return;
    }
    if (_openNetwork)
        Navigator::pushThen(this, _openNetwork());
}

void PersonListScreen::_onScroll()
{
    // A list that is hidden or empty (laid out again when shown) asks for nothing.
    const QScrollBar *bar = _list->verticalScrollBar();
    // Paging starts a margin before the end, so the next people can arrive before the user gets
    // there. With a maximum of 2000 and a margin of, say, 200, values below 1800 return here.
    if (!_list->isVisible() || _model->rowCount() == 0 || bar->value() < bar->maximum() - kSt.pagingMargin)
        return;
    const AuthProvider &auth = _stores.auth();
    if (!auth.isSignedIn())
        return;
    PersonProvider &store = _stores.persons();
    // The scroll bar reports many values during one scroll. This test keeps them from starting
    // tasks once the last page is in or while a load is running.
    if (!store.hasMore() || store.isLoading())
        return;
    // The store ignores the call while a next page is on its way.
    QPointer<PersonProvider> persons(&store);
    startDetachedFor(
        this,
        [persons]() -> QCoro::Task<void> {
            if (persons)
                co_await persons->loadMore();
        },
        QStringLiteral("PersonListScreen.loadMore"));
}

// Must run once, as each call would connect the signals again. The field's present value is noted
// before connecting, so that the first signal is compared with what the field held at this moment.
void PersonListScreen::_startSearchListener()
{
    _listening = true;
    _seenText = _searchController->text();
    _seenCursor = _searchController->cursorPosition();
    _seenSelectionStart = _searchController->selectionStart();
    _seenSelectionLength = _searchController->selectedText().size();
    // Every change of the field's value searches: text, cursor and selection.
    connect(_searchController, &QLineEdit::textChanged, this, &PersonListScreen::onSearchValue);
    connect(_searchController, &QLineEdit::cursorPositionChanged, this, &PersonListScreen::onSearchValue);
    connect(_searchController, &QLineEdit::selectionChanged, this, &PersonListScreen::onSearchValue);
}

void PersonListScreen::onSearchValue()
{
    // One edit reports its text and its cursor separately; it is one change.
    const QString text = _searchController->text();
    const int cursor = _searchController->cursorPosition();
    const int selectionStart = _searchController->selectionStart();
    const int selectionLength = int(_searchController->selectedText().size());
    // Typing "a" into an empty field changes the text to "a" and the cursor to 1. The first signal
    // to arrive records both and searches; the second finds the four values equal and returns.
    if (text == _seenText && cursor == _seenCursor && selectionStart == _seenSelectionStart
        && selectionLength == _seenSelectionLength)
        return;
    _seenText = text;
    _seenCursor = cursor;
    _seenSelectionStart = selectionStart;
    _seenSelectionLength = selectionLength;
    // The text is captured as it was at this change, so the search does not depend on what the
    // field holds when the task runs.
    startDetached(
        [guard = QPointer<PersonListScreen>(this), text]() -> QCoro::Task<void> {
            if (guard)
                co_await guard->_filterPersons(text);
        },
        QStringLiteral("PersonListScreen.search"));
}

// People in the store win over the other states: a reload with 20 people on show keeps the list
// rather than going back to the spinner. Without people, loading comes first, then a search text.
// A text of blanks is trimmed and counts as no search, so it leads to the page that offers to add
// someone.
void PersonListScreen::showState()
{
    const PersonProvider &store = _stores.persons();
    const QList<Person> &persons = store.persons();
    _offline->setVisible(store.isOffline());
    if (store.isLoading() && persons.isEmpty())
        _body->setCurrentIndex(SpinnerPage);
    else if (persons.isEmpty() && !_searchController->text().trimmed().isEmpty())
        _body->setCurrentIndex(NoResultsPage);
    else if (persons.isEmpty())
        _body->setCurrentIndex(NoPeoplePage);
    else
        _body->setCurrentIndex(ListPage);
    _footer->setVisible(store.hasMore());
    // The padding is added on four sides, and just while a next page is loading. Otherwise the
    // margins are zero and the spinner is hidden, so the footer's layout asks for no room although
    // more people remain.
    _footer->layout()->setContentsMargins(QMargins() + (store.isLoadingMore() ? st::personList.list.footerPadding : 0));
    _footerSpinner->setVisible(store.isLoadingMore());
}

// The places named in the change are read against the store's list as it is now. The signal must
// therefore be handled before the store changes again; a delayed one could be matched with a later
// list.
void PersonListScreen::followStore(const PersonsChange &change)
{
    _rows->follow(change, _stores.persons().persons());
}

// Called on construction, on showing and on resizing, because the padding and the title's font are
// worked out from the page's present surroundings.
void PersonListScreen::applyPadding()
{
    const int pad = ui::padding(this);
    layout()->setContentsMargins(pad, pad, pad, pad);
    // The label is found by the object name given in _buildHeader() and used without a test, so
    // the two names must be changed together.
    auto *title = findChild<QLabel *>(QStringLiteral("personListTitle"));
    QFont font = theme::font(kSt.title, ui::fontScale(this));
    font.setLetterSpacing(QFont::AbsoluteSpacing, kSt.titleLetterSpacing);
    title->setFont(font);
}

void PersonListScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    applyPadding();
    // A page can be hidden and shown many times. The padding is renewed at each showing, but the
    // first load and the search listener are started once.
    if (_started)
        return;
    _started = true;
    // After the first frame: the first load, then the live search.
    QTimer::singleShot(0, this, [this] {
        // The page is the timer's context object, so this is not called if the page is destroyed
        // first.
        _loadPersons();
        _startSearchListener();
    });
}

void PersonListScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyPadding();
    // The rows' fonts follow the window width.
    if (ui::fontScale(this) != _appliedScale) {
        // The scale is remembered so that a resize which leaves it unchanged does not lay out the
        // rows again.
        _appliedScale = ui::fontScale(this);
        // Row heights are derived from the scaled fonts, so a new scale makes the heights laid out
        // so far out of date.
        _list->relayout();
    }
}

void PersonListScreen::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Fills the whole page, so the margins around the column, which no child covers, have the
    // page's colour too.
    p.fillRect(rect(), palette::page.color());
}
