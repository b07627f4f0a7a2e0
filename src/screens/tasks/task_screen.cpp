/*
 * Shows the tasks as cards under a search field, status counts and a status filter. Signals from
 * the task store only note what kind of change came in; one queued rebuild then hands that note to
 * the TaskListIndex and brings the counts and rows up to date, touching single rows where the
 * index's last step allows it. Typing and filtering take the same two steps at once, index first
 * and display second. Ticking and deleting run as detached coroutines that test whether the screen
 * still exists after a wait, and then reload.
 */
#include "screens/tasks/task_screen.h"

#include "models/task_due.h"
#include "models/task_list_index.h"
#include "models/task_meta.h"
#include "models/task_overview.h"
#include "platform/platform.h"
#include "providers/app_stores.h"
#include "providers/auth_provider.h"
#include "providers/person_provider.h"
#include "providers/task_provider.h"
#include "screens/tasks/task_card_delegate.h"
#include "screens/tasks/task_list_model.h"
#include "screens/tasks/task_list_styles.h"
#include "services/request_scope.h"
#include "utils/detached_task.h"
#include "widgets/app_toast.h"
#include "widgets/confirm_dialog.h"
#include "widgets/floating_action_button.h"
#include "widgets/navigator.h"
#include "widgets/offline_banner.h"
#include "widgets/progress_spinner.h"
#include "widgets/search_field.h"
#include "widgets/segmented_choice.h"
#include "widgets/stat_chip.h"
#include "widgets/swipe_list_view.h"
#include "widgets/text_label.h"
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
#include <QSet>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The segment for no filter. It is not a task status, so selectStatus() turns it into an empty
// _statusFilter.
const QString kAll = QStringLiteral("all");
const QString kEditAction = QStringLiteral("edit");
const QString kDeleteAction = QStringLiteral("delete");

const theme::TaskScreenStyle &kSt = st::taskScreen;

// The completion rate as a thin rounded bar on a light grey track.
class RateBar : public QWidget {
public:
    explicit RateBar(QWidget *parent) : QWidget(parent)
    {
        setFixedHeight(kSt.rateBarHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    void setRate(double rate)
    {
        // Kept within 0 to 1 so that the fill never outgrows the track: at 0.25 a bar 200 wide is
        // filled for 50.
        _rate = qBound(0.0, rate, 1.0);
        update();
    }
    double rate() const { return _rate; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        const qreal r = kSt.rateBarHeight / 2.0;
        p.setBrush(palette::greyLight.color());
        p.drawRoundedRect(QRectF(rect()), r, r);
        if (_rate > 0) {
            p.setBrush(palette::primary.color());
            p.drawRoundedRect(QRectF(0, 0, width() * _rate, height()), r, r);
        }
    }

private:
    double _rate = 0;
};

// Blank room under the last card: the page's padding.
class ListEnd : public QWidget {
public:
    explicit ListEnd(QWidget *parent) : QWidget(parent) {}
    void setGap(int gap)
    {
        // applyPadding() calls this on every resize; an unchanged gap must not ask for a new
        // layout each time.
        if (gap == _gap)
            return;
        _gap = gap;
        updateGeometry();
    }
    QSize sizeHint() const override { return {0, _gap}; }

private:
    int _gap = 0;
};

// Where the row of `facts` at `place` stands, or would stand, among rows in the order of visible().
int rowOrderOf(const QList<TaskListRow> &rows, const TaskListIndex::Facts &facts, qsizetype place)
{
    // The binary search needs rows sorted by TaskListIndex::before(), each by the facts it holds.
    // The result can be rows.size(), and it does not say that the task has a row: callers still
    // compare the place of the row found there.
    const auto at = std::lower_bound(rows.cbegin(), rows.cend(), place, [&](const TaskListRow &row, qsizetype p) {
        return TaskListIndex::before(*row.facts, row.place, facts, p);
    });
    return int(at - rows.cbegin());
}

}  // namespace

TaskScreen::TaskScreen(AppStores &stores, QWidget *parent) : QWidget(parent), _stores(stores)
{
    // A list closed with every change read starts from its rows' facts as they are.
    TaskProvider::KeptIndex kept = stores.tasks().takeListIndex();
    _index = std::move(kept.index);
    // An index that missed changes is read in full by the first rebuild(). A current one goes
    // through updateAt() with no places instead.
    _listReplaced = !kept.current;
    setObjectName(QStringLiteral("TaskScreen"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(buildAppBar());

    _body = new QStackedWidget(this);
    root->addWidget(_body, 1);

    // The order of the pages matters: _showIndex() selects the spinner as 0 and the content as 1.
    _body->addWidget(_makeSpinnerPage());
    _body->addWidget(_makeContent());

    _fab = new FloatingActionButton(icons::Icon::Add, this);
    _fab->setObjectName(QStringLiteral("addTaskButton"));
    _fab->setAccessibleName(QStringLiteral("新建任务"));
    // The last card can be scrolled clear of the button.
    _listView->setEndRoom(_fab->listRoom());

    // With an interval of 0 the timer fires in a later turn of the event loop. It lets
    // _rebuildFromStore() put off the row work.
    _showTimer = new QTimer(this);
    _showTimer->setSingleShot(true);
    _showTimer->setInterval(0);
    connect(_showTimer, &QTimer::timeout, this, &TaskScreen::_showIndex);
    _connectSignals();
    applyPadding();
    // Last, since it reads the search field and fills the chips, the model and the texts made
    // above.
    rebuild();
}

TaskScreen::~TaskScreen()
{
    // The index is handed back as current only when no noted change is still unread. Any of these
    // marks left over means that its facts lag behind the store, and the next screen then has to
    // read the whole list.
    const bool current = _listBuilt && !_rebuildPending && !_listReplaced && _replacedPlaces.isEmpty() && !_moved;
    _stores.tasks().keepListIndex(std::move(_index), current);
}

QWidget *TaskScreen::_makeSpinnerPage()
{
    auto *spinnerPage = new QWidget(_body);
    auto *spinnerLayout = new QVBoxLayout(spinnerPage);
    _spinner = new ProgressSpinner(kSt.spinner, kSt.spinnerStroke, palette::primary, spinnerPage);
    spinnerLayout->addWidget(_spinner, 0, Qt::AlignCenter);

    return spinnerPage;
}

// The overview over the list.
QWidget *TaskScreen::_makeContent()
{
    auto *content = new QWidget(_body);
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(0);
    contentLayout->addWidget(_buildOverviewBar());

    // Banner and empty text above the cards; the list's own spacing stands
    // between and around the cards, the column's margins make up the rest.
    _listColumn = new QWidget(content);
    auto *listLayout = new QVBoxLayout(_listColumn);
    listLayout->setSpacing(0);
    listLayout->addWidget(_makeAboveList());

    _makeListView();
    listLayout->addWidget(_listView, 1);
    contentLayout->addWidget(_listColumn, 1);

    return content;
}

// The offline banner and the empty text.
QWidget *TaskScreen::_makeAboveList()
{
    _aboveList = new QWidget(_listColumn);
    auto *above = new QVBoxLayout(_aboveList);
    const int gap = st::taskCard.rowSpacing;
    above->setContentsMargins(gap / 2, gap / 2, gap / 2, gap / 2);
    above->setSpacing(gap);
    _offline = new OfflineBanner(QStringLiteral("离线模式 - 显示缓存数据"), _aboveList);
    _offline->setObjectName(QStringLiteral("offlineBanner"));
    above->addWidget(_offline);
    _emptyText = textLabel(QString(), kSt.empty, _aboveList);
    _emptyText->setObjectName(QStringLiteral("emptyText"));
    _emptyText->setAlignment(Qt::AlignCenter);
    _emptyText->setContentsMargins(0, kSt.emptyGap, 0, kSt.emptyGap);
    above->addWidget(_emptyText);

    return _aboveList;
}

void TaskScreen::_makeListView()
{
    _listView = new SwipeListView(_listColumn);
    _listView->setObjectName(QStringLiteral("taskList"));
    // A list's spacing stands on every side of each row.
    _listView->setSpacing(st::taskCard.rowSpacing / 2);
    _listView->viewport()->setCursor(Qt::PointingHandCursor);
    _model = new TaskListModel(this);  // outlives the view and its delegate
    _listView->setModel(_model);
    _delegate = new TaskCardDelegate(_listView, _model);
    _listView->setItemDelegate(_delegate);
    // A card is as high as its shape says, at any width.
    _listView->setHeightsFollowWidth(false);
    _listView->setActions({{kEditAction, icons::Icon::Edit, QStringLiteral("修改"), palette::primary},
                           {kDeleteAction, icons::Icon::Delete, QStringLiteral("删除"), palette::error}});
    _listEnd = new ListEnd(_listView);
    _listView->setFooter(_listEnd);
}

void TaskScreen::_connectSignals()
{
    connect(_offline, &OfflineBanner::refreshRequested, this, &TaskScreen::_loadTasks);
    connect(_listView, &SwipeListView::refreshRequested, this, &TaskScreen::_refreshFromPull);
    connect(_listView, &SwipeListView::rowActivated, this, [this](const QModelIndex &index) {
        if (const std::optional<Task> task = taskAt(index))
            _openEditSheet(*task);
    });
    connect(_listView, &SwipeListView::actionTriggered, this, &TaskScreen::onAction);
    // The task is copied into the coroutine, because the row it came from can be replaced or
    // removed while the request runs.
    connect(_delegate, &TaskCardDelegate::toggleRequested, this, [this](const QModelIndex &index) {
        if (const std::optional<Task> task = taskAt(index))
            startDetached([this, task = *task] { return _completeTask(task); },
                          QStringLiteral("TaskScreen.completeTask"));
    });
    connect(_fab, &QAbstractButton::clicked, this, &TaskScreen::_openCreateSheet);
    // The search filters as the user types; nothing goes to the server.
    connect(_searchController, &QLineEdit::textChanged, this, [this] { rebuild(); });
    // After a full replacement single places add nothing, as the whole list is read anyway. After
    // a move they join the move's own list, which updateMoved() receives along with the move.
    connect(&_stores.tasks(), &TaskProvider::tasksReplaced, this, [this](const QList<qsizetype> &places) {
        if (_listReplaced)
            return;
        if (_moved)
            _moved->places.append(places);
        else
            _replacedPlaces.append(places);
    });
    // Tasks that came at the end (a cached list as it is read) lay the list out anew too.
    const auto replaced = [this] {
        // The finer notes are dropped because a full read covers them. Thus at most one of
        // _listReplaced, _moved and _replacedPlaces holds something at a time, which _readIndex()
        // relies on when it picks its update.
        _listReplaced = true;
        _replacedPlaces.clear();
        _moved.reset();
    };
    // One move is followed at its cost; more, or one after other changes, lay the list out anew.
    connect(&_stores.tasks(), &TaskProvider::taskMoved, this,
            [this, replaced](qsizetype from, qsizetype to, const QList<qsizetype> &places) {
        if (_listReplaced || _moved || !_replacedPlaces.isEmpty())
            replaced();
        else
            _moved = Moved{from, to, places};
    });
    connect(&_stores.tasks(), &TaskProvider::listReplaced, this, replaced);
    connect(&_stores.tasks(), &TaskProvider::tasksAppended, this, replaced);
    // The connections above only take notes; this one starts the rebuild that reads them.
    connect(&_stores.tasks(), &TaskProvider::changed, this, &TaskScreen::_scheduleRebuild);
    // A linked person's name came, changed or went: the cards naming them follow.
    connect(&_stores.persons(), &PersonProvider::namesChanged, this, &TaskScreen::_scheduleRebuild);
}

// A store change often comes in twice (loading, then loaded): one rebuild
// after the events of this turn serves both.
void TaskScreen::_scheduleRebuild()
{
    if (_rebuildPending)
        return;
    _rebuildPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
        // A rebuild() in between, say from typing in the search field, has already read the
        // changes and cleared the flag, so this call has nothing left to do.
        if (_rebuildPending)
            _rebuildFromStore();
        },
        Qt::QueuedConnection);
}

QWidget *TaskScreen::buildAppBar()
{
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("appBar"));
    // A plain QWidget fills itself with its palette's window colour only when this is on.
    bar->setAutoFillBackground(true);
    QPalette p = bar->palette();
    p.setColor(QPalette::Window, palette::surface.color());
    bar->setPalette(p);
    auto *column = new QVBoxLayout(bar);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    column->addWidget(_makeTitleRow(bar));
    column->addWidget(_makeSearchRow(bar));
    return bar;
}

// The back button (shown over another page) and the title.
QWidget *TaskScreen::_makeTitleRow(QWidget *bar)
{
    auto *titleRow = new QWidget(bar);
    titleRow->setFixedHeight(kSt.barHeight);
    auto *row = new QHBoxLayout(titleRow);
    row->setContentsMargins(kSt.barPadding);
    row->setSpacing(kSt.barGap);
    // A page pushed over another can go back to it.
    auto *back = new QPushButton(titleRow);
    back->setObjectName(QStringLiteral("backButton"));
    back->setIcon(icons::icon(icons::Icon::ArrowBack, palette::text));
    back->setIconSize(QSize(theme::metrics::iconSize, theme::metrics::iconSize));
    back->setAccessibleName(QStringLiteral("返回"));
    theme::setButtonVariant(back, theme::ButtonVariant::Icon);
    back->setFixedSize(theme::metrics::iconButton + kSt.backExtra, theme::metrics::iconButton + kSt.backExtra);
    // Stays hidden until showEvent() has looked at the navigator's depth.
    back->hide();
    // The navigator is looked up at the click and may be null, in which case nothing happens.
    connect(back, &QPushButton::clicked, this, [this] {
        if (Navigator *nav = Navigator::of(this))
            nav->pop();
    });
    row->addWidget(back);
    auto *title = textLabel(QStringLiteral("任务管理"), kSt.title, titleRow);
    title->setObjectName(QStringLiteral("title"));
    row->addSpacing(kSt.titleGap);
    row->addWidget(title, 1);
    _back = back;
    return titleRow;
}

// The search field with its clear action.
QWidget *TaskScreen::_makeSearchRow(QWidget *bar)
{
    auto *searchRow = new QWidget(bar);
    searchRow->setFixedHeight(kSt.searchBarHeight);
    auto *searchLayout = new QHBoxLayout(searchRow);
    // The height left over by the field becomes the bottom margin, so the field sits at the top of
    // its row: a row of 56 with a field of 44, say, leaves 12 below.
    searchLayout->setContentsMargins(kSt.searchSide, 0, kSt.searchSide, kSt.searchBarHeight - kSt.searchFieldHeight);
    _searchController =
        new SearchField(QStringLiteral("搜索标题、描述、关联人脉..."), SearchField::Clear::WhileText, searchRow);
    _searchController->setObjectName(QStringLiteral("searchField"));
    _searchController->setFixedHeight(kSt.searchFieldHeight);
    _searchController->setFont(theme::font(kSt.search));
    theme::setRole(_searchController, theme::Role::TaskSearch);
    searchLayout->addWidget(_searchController);
    return searchRow;
}

QWidget *TaskScreen::_buildOverviewBar()
{
    _overview = new QWidget(this);
    _overview->setObjectName(QStringLiteral("overviewBar"));
    auto *column = new QVBoxLayout(_overview);
    column->setSpacing(kSt.overviewGap);

    auto *chips = new QHBoxLayout;
    chips->setSpacing(kSt.chipGap);
    _pendingChip = new StatChip(QStringLiteral("待办"), palette::amber, _overview);
    _inProgressChip = new StatChip(QStringLiteral("进行中"), palette::primary, _overview);
    _completedChip = new StatChip(QStringLiteral("已完成"), palette::success, _overview);
    for (StatChip *chip : {_pendingChip, _inProgressChip, _completedChip})
        chips->addWidget(chip);
    // The stretch takes the spare width and pushes the rate text to the far edge.
    chips->addStretch(1);
    _rateText = textLabel(QString(), kSt.rate, _overview);
    _rateText->setObjectName(QStringLiteral("rateText"));
    chips->addWidget(_rateText);
    column->addLayout(chips);

    _rateBar = new RateBar(_overview);
    _rateBar->setObjectName(QStringLiteral("rateBar"));
    column->addWidget(_rateBar);

    _segments = new SegmentedChoice(_overview);
    _segments->setObjectName(QStringLiteral("statusSegments"));
    _segments->setShowCheck(false);
    _segments->setSegments({{kAll, QStringLiteral("全部")},
                            {QStringLiteral("pending"), QStringLiteral("待办")},
                            {QStringLiteral("in_progress"), QStringLiteral("进行中")},
                            {QStringLiteral("completed"), QStringLiteral("已完成")}});
    _segments->setValue(kAll);
    // Connected after the initial value is set: selectStatus() rebuilds the list, and the list
    // view and its model are not made yet at this point.
    connect(_segments, &SegmentedChoice::changed, this, &TaskScreen::selectStatus);
    column->addWidget(_segments);
    return _overview;
}

// Until a factory is set, the add button and a tap on a card open nothing.
void TaskScreen::setEditorFactory(EditorFactory factory)
{
    _editorFactory = std::move(factory);
}

QString TaskScreen::searchText() const
{
    return _searchController->text();
}

void TaskScreen::setSearchText(const QString &text)
{
    _searchController->setText(text);
}

void TaskScreen::selectStatus(const QString &segmentValue)
{
    if (segmentValue == kAll || segmentValue.isEmpty())
        _statusFilter.reset();
    else
        _statusFilter = segmentValue;
    // Also brings the segments in line when the filter is set by a call and not by a tap; an empty
    // value shows as "all".
    _segments->setValue(_statusFilter.value_or(kAll));
    // Filters the tasks at hand at once, so the list answers before the reload that follows.
    rebuild();
    _loadTasks();
}

QDateTime TaskScreen::_today()
{
    return Platform::clock().now();
}

void TaskScreen::_loadTasks()
{
    const AuthProvider &auth = _stores.auth();
    if (!auth.isSignedIn())
        return;
    // The reads end with the screen.
    PersonProvider &persons = _stores.persons();
    // Persons are read only while none are held; their names appear on the cards. This read and
    // the one for the tasks run side by side, and neither waits for the other.
    if (persons.persons().isEmpty()) {
        startDetachedFor(
            this, [&persons] { return persons.loadPersons(); }, QStringLiteral("TaskScreen.loadPersons"));
    }
    TaskProvider &tasks = _stores.tasks();
    // The filter is copied into the request, so choosing another segment later does not alter a
    // read under way. The store is captured directly, without going through the screen.
    startDetachedFor(
        this, [&tasks, status = _statusFilter] { return tasks.loadTasks(status); },
        QStringLiteral("TaskScreen.loadTasks"));
}

void TaskScreen::_resetSearch()
{
    _searchController->clear();
}

// Clearing the field runs rebuild() through textChanged; a field that is already empty emits
// nothing.
void TaskScreen::_refreshFromPull()
{
    _loadTasks();
    _resetSearch();
}

void TaskScreen::_openCreateSheet()
{
    if (_editorFactory)
        Navigator::pushThen(this, _editorFactory(std::nullopt), [this] { _loadTasks(); });
}

void TaskScreen::_openEditSheet(const Task &task)
{
    // The store's update replaces the task in its list; nothing to reload.
    if (_editorFactory)
        Navigator::pushThen(this, _editorFactory(task));
}

QCoro::Task<void> TaskScreen::_completeTask(Task task)
{
    QPointer<TaskScreen> self(this);
    AppStores &stores = _stores;
    if (!stores.auth().isSignedIn())
        co_return;
    const QString id = task.id();
    if (id.isEmpty() || _completing.contains(id))
        co_return;
    // Entered before the first wait, so a second tick on the same task finds the id and is ignored
    // until the first has finished. Different tasks can run at the same time.
    _completing.insert(id);
    co_await completeOnce(task, id);
    if (self)
        _completing.remove(id);
}

QCoro::Task<void> TaskScreen::completeOnce(Task task, QString id)
{
    QPointer<TaskScreen> self(this);
    AppStores &stores = _stores;
    // A recurring task is first passed to repeatTask(). If that succeeds, the reload shows the
    // result and the status is not touched; if it throws, the failure is logged and the task is
    // ticked like an ordinary one below.
    if (task.isRecurring()) {
        bool repeated = false;
        try {
            co_await stores.tasks().repeatTask(id);
            repeated = true;
        } catch (const std::exception &e) {
            qWarning().noquote() << QStringLiteral("TaskScreen: repeat failed: ") + QString::fromUtf8(e.what());
        }
        // Needed after success and failure alike, since either can arrive once the screen is gone.
        if (!self)
            co_return;
        if (repeated) {
            _loadTasks();
            co_return;
        }
    }

    // The tick is a toggle: a completed task goes back to pending, and every other status, in
    // progress included, becomes completed.
    const QString next =
        task.status() == TaskStatus::completed ? QStringLiteral("pending") : QStringLiteral("completed");
    const bool ok = co_await stores.tasks().updateTask(id, next);
    if (!self)
        co_return;
    if (!ok)
        showAppToast(this, stores.tasks().error().value_or(TaskProvider::updateFailedText), {.error = true});
    // Reloads after a failure too, so that the list does not rest on what the tick assumed.
    _loadTasks();
}

QCoro::Task<void> TaskScreen::_deleteTask(Task task)
{
    QPointer<TaskScreen> self(this);
    AppStores &stores = _stores;
    if (!stores.auth().isSignedIn())
        co_return;

    // Nothing is sent before the user agrees. The question can outlive the screen, so both the
    // answer and the pointer are tested next.
    const bool confirmed =
        co_await showConfirm(this, QStringLiteral("删除任务"), QStringLiteral("确定删除「%1」吗？").arg(task.title()));
    if (!confirmed || !self)
        co_return;
    const QString id = task.id();
    if (id.isEmpty())
        co_return;

    const bool ok = co_await stores.tasks().deleteTask(id);
    if (!self)
        co_return;
    if (ok)
        showSnackBar(this, QStringLiteral("删除成功"));
    else
        showAppToast(this, stores.tasks().error().value_or(TaskProvider::deleteFailedText), {.error = true});
    _loadTasks();
}

QModelIndex TaskScreen::indexFor(const QString &taskId) const
{
    const int row = _model->rowOf(taskId);
    return row < 0 ? QModelIndex() : _model->index(row);
}

std::optional<TaskCardData> TaskScreen::cardFor(const QString &taskId) const
{
    const int row = _model->rowOf(taskId);
    if (row < 0)
        return std::nullopt;
    return _model->cardAt(row);
}

QRect TaskScreen::tickRectFor(const QString &taskId) const
{
    return _delegate->tickRect(indexFor(taskId));
}

// Copies of the tasks in row order, after filter and search.
QList<Task> TaskScreen::shownTasks() const
{
    QList<Task> tasks;
    tasks.reserve(_model->rowCount());
    for (const TaskListRow &row : _model->rows())
        tasks.append(row.task());
    return tasks;
}

std::optional<Task> TaskScreen::taskAt(const QModelIndex &index) const
{
    // Guards the row access below against an index that is empty, belongs to another model or
    // points past the rows left after a change.
    if (!index.isValid() || index.model() != _model || index.row() >= _model->rowCount())
        return std::nullopt;
    return _model->rowAt(index.row()).task();
}

void TaskScreen::onAction(const QModelIndex &index, const QString &action)
{
    const std::optional<Task> task = taskAt(index);
    if (!task)
        return;
    if (action == kEditAction)
        _openEditSheet(*task);
    else if (action == kDeleteAction)
        startDetached([this, task = *task] { return _deleteTask(task); }, QStringLiteral("TaskScreen.deleteTask"));
}

// Reads and shows in one turn, for changes the user waits on. Store changes still pending are
// taken in as well, and the queued rebuild then finds its flag cleared.
void TaskScreen::rebuild()
{
    _readIndex();
    _showIndex();
}

void TaskScreen::_rebuildFromStore()
{
    _readIndex();
    // A list laid out anew costs a pass over thousands of rows after the
    // index's: the rows follow in a turn of the loop of their own, so that
    // the loop is not held for both at once.
    if (!_index.lastStep().inPlace && !_index.lastStep().moved) {
        // Until the timer fires, the index is one step ahead of the rows. If another change is
        // read meanwhile, _stepsUnshown reaches 2 and updateList() makes the rows anew instead of
        // applying only the last step.
        _showTimer->start();
        return;
    }
    _showIndex();
}

void TaskScreen::_readIndex()
{
    // Cleared because the read below takes in all that was noted so far; a change that comes later
    // queues a new rebuild.
    _rebuildPending = false;
    const TaskProvider &store = _stores.tasks();
    const PersonNames &names = _stores.persons().namesById();
    // The day is taken in local time, so that the index judges due dates by the user's calendar
    // day.
    const QDate today = _today().toLocalTime().date();
    // Picks the cheapest update that covers the notes: the full list, one move with its changed
    // places, or the changed places alone. The last also serves when nothing was noted, as after
    // typing or a changed person name; names and today are passed all the same.
    if (_listReplaced)
        _index.update(store.tasks(), names, today);
    else if (_moved)
        _index.updateMoved(store.tasks(), _moved->from, _moved->to, _moved->places, names, today);
    else
        _index.updateAt(store.tasks(), _replacedPlaces, names, today);
    _listReplaced = false;
    _replacedPlaces.clear();
    _moved.reset();
    // Counts index steps the rows have not followed yet; updateRowsInPlace() works only when it is
    // exactly 1.
    ++_stepsUnshown;
}

void TaskScreen::_showIndex()
{
    // A direct call makes a waiting timer needless, as the work is done here.
    _showTimer->stop();
    const TaskProvider &store = _stores.tasks();
    // The spinner takes the page only while there is nothing to show; a reload over existing tasks
    // leaves the cards in view.
    const bool spinnerOnly = store.isLoading() && store.tasks().isEmpty();
    _body->setCurrentIndex(spinnerOnly ? 0 : 1);
    updateOverview();
    updateList();
    // Reset after updateList(), which still needs the count.
    _stepsUnshown = 0;
}

void TaskScreen::updateOverview()
{
    // Asked for without the status filter or the search text; those are passed only when rows are
    // chosen.
    const TaskOverview overview = _index.overview();
    _pendingChip->setCount(overview.pending);
    _inProgressChip->setCount(overview.inProgress);
    _completedChip->setCount(overview.completed);
    _rateText->setText(QStringLiteral("完成率 %1%").arg(overview.ratePercent()));
    // The cast holds because _buildOverviewBar() makes _rateBar as a RateBar.
    static_cast<RateBar *>(_rateBar)->setRate(overview.rate);
}

void TaskScreen::updateList()
{
    const TaskProvider &store = _stores.tasks();
    const QString needle = TaskListIndex::needleOf(_searchController->text());
    if (!updateRowsInPlace(needle)) {
        QList<TaskListIndex::Shown> shown = _index.visible(_statusFilter, needle);
        QList<TaskListRow> rows;
        // With room for the rows that changes bring, so that the first does not copy every row to a larger list.
        rows.reserve(shown.size() + 64);
        for (TaskListIndex::Shown &s : shown) {
            const TaskCardShape shape = TaskListModel::shapeOf(*s.facts);
            rows.append({std::move(s.facts), s.place, shape});
        }
        _model->setRows(std::move(rows));
        _listBuilt = true;
        // Remembers what the rows were made for. With another filter or needle any row could come
        // or go, so the next update has to build them anew.
        _listFilter = _statusFilter;
        _listNeedle = needle;
    }

    _offline->setVisible(store.isOffline());
    const bool noneShown = _model->rowCount() == 0;
    _emptyText->setVisible(noneShown);
    // Hidden as a whole when neither part shows, so its margins take no room above the first card.
    _aboveList->setVisible(store.isOffline() || noneShown);
    // Tells an empty store from a filter or search that matches nothing.
    _emptyText->setText(store.tasks().isEmpty() ? QStringLiteral("暂无任务，点击右下角 + 新建")
                                                : QStringLiteral("没有匹配的任务"));
}

bool TaskScreen::updateRowsInPlace(const QString &needle)
{
    // A step that kept every task at its place and changed a few: each of those
    // leaves its row, or takes it again, or moves; the other rows stay as they are.
    constexpr qsizetype kFewChanges = 64;
    // All the tests below come before the first change to the model, so a false return leaves the
    // rows untouched and the caller can replace them. A step with 64 changed tasks is still
    // followed, one with 65 is not.
    const TaskListIndex::Step &step = _index.lastStep();
    // The step tells what changed since the rows were made only when it is
    // the one step since.
    if (!_listBuilt || _stepsUnshown != 1 || !(step.inPlace || step.moved) || step.changed.size() > kFewChanges
        || _listFilter != _statusFilter || _listNeedle != needle)
        return false;
    // The move goes first: the changed places below count in the list after the move, and the rows
    // carry such places only once followMove() has shifted them.
    if (step.moved)
        followMove(*step.moved, needle);
    for (const auto &[place, oldFacts] : step.changed) {
        if (step.moved && place == step.moved->to)
            continue;  // its row is made already
        const QList<TaskListRow> &rows = _model->rows();
        // The rows stand in the order of visible(), so the old facts find the row.
        const int old = rowOrderOf(rows, *oldFacts, place);
        // A task that the filter or the search kept out has no row. The search then lands on
        // another task's row or past the end, and from becomes -1.
        const int from = old < rows.size() && rows.at(old).place == place ? old : -1;
        // Rows not handled yet still hold the facts they were made with, so the list stays sorted
        // by its own facts and both searches remain valid throughout the loop.
        const TaskListIndex::FactsPtr &facts = _index.factsAt(place);
        if (!TaskListIndex::matches(*facts, _statusFilter, needle)) {
            if (from >= 0)
                _model->removeRowAt(from);
            continue;
        }
        // The old row is still in the list here. With from at 2, a result of 5 becomes 4, as the
        // rows after 2 move up on removal; results of 2 and 3 both become 2, which means the row
        // stays and is only rewritten.
        const int below = rowOrderOf(rows, *facts, place);
        // Counted without the task's own old row.
        const int to = from >= 0 && from < below ? below - 1 : below;
        TaskListRow row{facts, place, TaskListModel::shapeOf(*facts)};
        // Never true for a task without a row, as from is then -1 and to is at least 0.
        if (from == to) {
            _model->setRowAt(from, std::move(row));
            continue;
        }
        // Removed before the insertion, because to is counted without the old row.
        if (from >= 0)
            _model->removeRowAt(from);
        _model->insertRowAt(to, std::move(row));
    }
    return true;
}

void TaskScreen::followMove(const TaskListIndex::Move &move, const QString &needle)
{
    const QList<TaskListRow> &rows = _model->rows();
    // The rows still carry the places from before the move, so the moved task is looked up by its
    // earlier facts and place. It may have no row if it was filtered out.
    const int old = rowOrderOf(rows, *move.facts, move.from);
    if (old < rows.size() && rows.at(old).place == move.from)
        _model->removeRowAt(old);
    // The rows between keep their order: their places shift, nothing they show.
    const qsizetype low = std::min(move.from, move.to);
    const qsizetype high = std::max(move.from, move.to);
    // Moving from 2 to 5 brings the tasks at 3, 4 and 5 to 2, 3 and 4, so by is -1. Moving from 5
    // to 2 brings those at 2, 3 and 4 to 3, 4 and 5, so by is 1. The moved task's own row is
    // already gone and is not shifted.
    const qsizetype by = move.from < move.to ? -1 : 1;
    // Rows stand in the order of visible() and not by place, so the places concerned can be
    // anywhere and each row is tested.
    for (int at = 0; at < _model->rowCount(); ++at) {
        const TaskListRow &row = rows.at(at);
        if (row.place >= low && row.place <= high)
            _model->setRowAt(at, {row.facts, row.place + by, row.shape});
    }
    // Read after the shift, so that the new row's position is searched among rows with up-to-date
    // places.
    const TaskListIndex::FactsPtr &facts = _index.factsAt(move.to);
    if (!TaskListIndex::matches(*facts, _statusFilter, needle))
        return;
    _model->insertRowAt(rowOrderOf(rows, *facts, move.to), {facts, move.to, TaskListModel::shapeOf(*facts)});
}

void TaskScreen::applyPadding()
{
    const int pad = ui::padding(this);
    _overview->layout()->setContentsMargins(pad, kSt.overviewTop, pad, 0);
    // The list's spacing stands around every card; the column adds the rest.
    const int inset = qMax(0, pad - st::taskCard.rowSpacing / 2);
    // With a padding of 16 and a row spacing of 12, say, the inset is 10, and the list's own 6
    // makes up the rest. The bottom margin is 0 because the list's footer holds that gap and
    // scrolls with the cards.
    _listColumn->layout()->setContentsMargins(inset, inset, inset, 0);
    static_cast<ListEnd *>(_listEnd)->setGap(inset);
}

void TaskScreen::applyScale()
{
    // Runs on every resize, so the rows are laid out again only when the delegate reports a
    // changed scale.
    if (_delegate->setScale(ui::fontScale(this)))
        _listView->relayout();
}

void TaskScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    applyPadding();
    applyScale();
    // Back only while there is a page to go back to.
    const Navigator *nav = Navigator::of(this);
    // Looked up at each show, since the same screen can stand alone or over another page; a depth
    // of 1 leaves nothing to go back to.
    _back->setVisible(nav && nav->depth() > 1);
    if (_started)
        return;
    // Set at once, so that hiding and showing the screen again does not load a second time from
    // here.
    _started = true;
    // After the first frame.
    QTimer::singleShot(0, this, &TaskScreen::_loadTasks);
}

void TaskScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyPadding();
    applyScale();
}

void TaskScreen::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Gives the page its background, which shows wherever the child widgets do not paint their
    // own.
    p.fillRect(rect(), palette::page.color());
}
