/*
 * Shows the date, the people linked to the day and a two-by-two grid of task quadrants. Two data
 * paths feed it: the shared stores, whose change signals refresh the header and the people line,
 * and a quadrant reply the page fetches and keeps itself. Loads, ticks and store changes that
 * alter the quadrants lead to a rebuild of the whole grid. Coroutines can outlive the page, so
 * they hold a QPointer and test it before they touch members after a wait.
 */
#include "screens/today/today_screen.h"

#include "screens/today/quadrant_card.h"

#include "models/record_text.h"
#include "platform/platform.h"
#include "providers/app_stores.h"
#include "providers/auth_provider.h"
#include "providers/person_provider.h"
#include "providers/task_provider.h"
#include "providers/transaction_provider.h"
#include "screens/today/today_styles.h"
#include "services/request_scope.h"
#include "utils/colors/palette.h"
#include "utils/detached_task.h"
#include "widgets/after_first_frame.h"
#include "widgets/app_toast.h"
#include "widgets/constrained_content.h"
#include "widgets/drag_to_move.h"
#include "widgets/elided_label.h"
#include "widgets/navigator.h"
#include "widgets/onboarding_targets.h"
#include "widgets/progress_spinner.h"
#include "widgets/pull_refresh_area.h"
#include "widgets/scroll_column.h"
#include "widgets/shown_text.h"
#include "widgets/theme/emoji_icon.h"
#include "widgets/theme/icons.h"
#include "widgets/theme/style_roles.h"
#include "widgets/theme/theme.h"
#include "widgets/toast_host.h"
#include "widgets/ui_context.h"

#include <QAction>
#include <QGraphicsDropShadowEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>
#include <utility>

using namespace theme;

namespace {

const theme::TodayScreenStyle &kSt = st::todayScreen;

}  // namespace

// Built on the first call and shared from then on. A row's index is its place in the grid and also
// the number openCreateTask() hands to the editor factory, so reordering rows changes what that
// number means. The key is what tasksOf() looks up in the loaded data.
const QList<TodayScreen::Quadrant> &TodayScreen::quadrantTable()
{
    static const QList<Quadrant> table{
        {QStringLiteral("important_urgent"), QStringLiteral("重要且紧急"), QStringLiteral("立刻做"),
         palette::quadrantUrgentImportant, QStringLiteral("important"), QStringLiteral("high"),
         QStringLiteral("urgent")},
        {QStringLiteral("important_not_urgent"), QStringLiteral("重要不紧急"), QStringLiteral("计划做"),
         palette::quadrantImportant, QStringLiteral("important"), QStringLiteral("medium"),
         QStringLiteral("not_urgent")},
        {QStringLiteral("unimportant_urgent"), QStringLiteral("紧急不重要"), QStringLiteral("委托做"),
         palette::quadrantUrgent, QStringLiteral("unimportant"), QStringLiteral("medium"), QStringLiteral("urgent")},
        {QStringLiteral("unimportant_not_urgent"), QStringLiteral("不紧急不重要"), QStringLiteral("后做/删除"),
         palette::quadrantNeither, QStringLiteral("unimportant"), QStringLiteral("low"), QStringLiteral("not_urgent")},
    };
    return table;
}

// The _make functions create the labels, the action and the button; the _build functions fill them
// and so come after. Nothing is loaded here, so the page starts with the spinner: _loading is true
// and there are no quadrants yet.
TodayScreen::TodayScreen(AppStores &stores, QWidget *parent)
    : QWidget(parent), _stores(stores), _people(stores.tasks(), stores.transactions(), stores.persons())
{
    setObjectName(QStringLiteral("TodayScreen"));
    // Without this attribute Qt does not paint a style sheet background for a QWidget subclass.
    setAttribute(Qt::WA_StyledBackground);
    theme::setRole(this, theme::Role::Page);
    const double scale = ui::fontScale(this);

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    column->addLayout(_makeDateHeader(scale));

    _makePersonsLine(scale);
    column->addWidget(_personsRow);
    column->addSpacing(st::todayScreen.gridTop);

    // The host stays while _buildCompactGrid() swaps the grid inside it, so the column never has
    // to be touched again.
    _gridHost = new QWidget(this);
    _gridHost->setObjectName(QStringLiteral("today.gridHost"));
    _gridHostLayout = new QVBoxLayout(_gridHost);
    _gridHostLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(_gridHost, 1);

    PullRefreshArea *pull = _makePullArea(content);
    // Must exist before the connect below. A pull triggers the same action as the shortcut, so
    // both take one path into refresh().
    _makeRefreshAction();
    connect(pull, &PullRefreshArea::refreshRequested, _refreshAction, &QAction::trigger);
    _makePomodoroButton();
    _followStores();

    // These need the labels and, for the grid, the pomodoro button, which _buildCompactGrid()
    // raises.
    _buildHeader();
    _buildTodayPersons();
    _buildCompactGrid();

    // After the first frame: the store loads and the quadrant view.
    AfterFirstFrame::start(this, [guard = QPointer<TodayScreen>(this)] {
        if (!guard)
            return;
        guard->loadData();
        startDetached(
            [guard]() -> QCoro::Task<void> {
                if (guard)
                    co_await guard->loadQuadrants();
            },
            QStringLiteral("TodayScreen.loadQuadrants"));
    });
}

TodayScreen::~TodayScreen() = default;

// The page can always be pulled, even when nothing scrolls: the area's one
// child is as high as the area.
PullRefreshArea *TodayScreen::_makePullArea(QWidget *content)
{
    auto *pull = new PullRefreshArea(ScrollColumn::ClearContent, this);
    pull->setObjectName(QStringLiteral("today.pullArea"));
    QVBoxLayout *inset = pull->column();
    const int pad = ui::padding(this);
    inset->setContentsMargins(pad, pad, pad, pad);
    inset->addWidget(new ConstrainedContent(content, pull->content()));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(pull);
    return pull;
}

void TodayScreen::_followStores()
{
    // The task store names the tasks a change replaced before it says changed().
    TaskProvider *tasks = &_stores.tasks();
    // The people data takes the change first, so that the read on changed() comes after it. The
    // quadrants are patched here too, without a new request.
    connect(tasks, &TaskProvider::tasksReplaced, this, [this](const QList<qsizetype> &places) {
        _people.tasksReplaced(places);
        _followTaskChanges(places);
    });
    connect(tasks, &TaskProvider::listReplaced, this, [this] { _people.taskListReplaced(); });
    connect(tasks, &TaskProvider::taskMoved, this, [this](qsizetype, qsizetype, const QList<qsizetype> &places) {
        // The tasks between moved by a place each: read again, as a new list is.
        _people.taskListReplaced();
        _followTaskChanges(places);
    });
    connect(tasks, &TaskProvider::tasksAppended, this, [this](qsizetype first) { _people.tasksAppended(first); });
    // The header is rebuilt as well because the clock is otherwise read for it only in the
    // constructor; a task change after midnight thus brings the new date.
    connect(tasks, &TaskProvider::changed, this, [this] {
        _buildHeader();
        _followTodayPersons();
    });
    connect(&_stores.transactions(), &TransactionProvider::changed, this, [this] {
        _people.transactionsChanged();
        _followTodayPersons();
    });
    connect(&_stores.persons(), &PersonProvider::changed, this, [this] {
        _people.personsChanged();
        _followTodayPersons();
    });
}

// Three lines of date with the two page buttons at the right.
QHBoxLayout *TodayScreen::_makeDateHeader(double scale)
{
    auto *headerRow = new QHBoxLayout;
    auto *lines = new QVBoxLayout;
    lines->setSpacing(kSt.headerLineGap);
    _greetingLabel = new QLabel(this);
    _greetingLabel->setTextFormat(Qt::PlainText);
    _greetingLabel->setObjectName(QStringLiteral("today.greeting"));
    QFont small = theme::font(kSt.greeting, scale);
    small.setLetterSpacing(QFont::AbsoluteSpacing, kSt.greetingLetterSpacing);
    _greetingLabel->setFont(small);
    theme::setTextColor(_greetingLabel, kSt.greeting.color);
    _dateLabel = new QLabel(this);
    _dateLabel->setTextFormat(Qt::PlainText);
    _dateLabel->setObjectName(QStringLiteral("today.date"));
    _dateLabel->setFont(theme::font(kSt.date, scale));
    theme::setTextColor(_dateLabel, kSt.date.color);
    _yearLabel = new QLabel(this);
    _yearLabel->setTextFormat(Qt::PlainText);
    _yearLabel->setObjectName(QStringLiteral("today.year"));
    _yearLabel->setFont(theme::font(kSt.year, scale));
    theme::setTextColor(_yearLabel, kSt.year.color);
    lines->addWidget(_greetingLabel);
    lines->addWidget(_dateLabel);
    lines->addWidget(_yearLabel);
    headerRow->addLayout(lines, 1);

    // Captures by reference, so it must not outlive this function. The button has only an icon, so
    // the tooltip text also serves as its name for screen readers.
    auto makeHeaderButton = [&](icons::Icon glyph, const QString &tip, const QString &name) {
        auto *b = new QToolButton(this);
        b->setObjectName(name);
        b->setIcon(icons::icon(glyph, palette::text));
        b->setIconSize(QSize(kSt.headerButtonIcon, kSt.headerButtonIcon));
        b->setToolTip(tip);
        b->setAccessibleName(tip);
        b->setFixedSize(kSt.headerButton, kSt.headerButton);
        b->setCursor(Qt::PointingHandCursor);
        theme::setRole(b, theme::Role::TodayHeaderButton);
        headerRow->addWidget(b, 0, Qt::AlignTop);
        return b;
    };
    QToolButton *all =
        makeHeaderButton(icons::Icon::Notes, QStringLiteral("全部任务"), QStringLiteral("today.allTasks"));
    connect(all, &QToolButton::clicked, this, [this] {
        // What was ticked, added or deleted there changes the quadrants: the server's view is read again.
        if (_taskListFactory)
            Navigator::pushThen(this, _taskListFactory(), [this] { _reloadQuadrants(); });
    });
    QToolButton *ai =
        makeHeaderButton(icons::Icon::Sparkle, QStringLiteral("AI 总结"), QStringLiteral("today.aiButton"));
    OnboardingTargets::tag(ai, QStringLiteral("today.ai"));
    connect(ai, &QToolButton::clicked, this, [this] {
        if (_aiReviewFactory)
            Navigator::pushThen(this, _aiReviewFactory());
    });
    return headerRow;
}

// The people the day's tasks and bookings name, hidden while there are none.
void TodayScreen::_makePersonsLine(double scale)
{
    _personsRow = new QWidget(this);
    _personsRow->setObjectName(QStringLiteral("today.persons"));
    auto *personsLayout = new QHBoxLayout(_personsRow);
    personsLayout->setContentsMargins(0, kSt.personsTop, 0, 0);
    personsLayout->setSpacing(kSt.personsGap);
    auto *peopleIcon = new QLabel(_personsRow);
    peopleIcon->setTextFormat(Qt::PlainText);
    peopleIcon->setPixmap(icons::icon(icons::Icon::People, palette::primary).pixmap(kSt.personsIcon, kSt.personsIcon));
    personsLayout->addWidget(peopleIcon);
    _personsLabel = QuadrantCard::clickLabel(QString(), _personsRow);
    _personsLabel->setFont(theme::font(kSt.persons, scale));
    theme::setTextColor(_personsLabel, kSt.persons.color);
    personsLayout->addWidget(_personsLabel, 1);
    _personsRow->hide();
}

// The pull's keyboard twin.
void TodayScreen::_makeRefreshAction()
{
    _refreshAction = new QAction(QStringLiteral("刷新"), this);
    _refreshAction->setObjectName(QStringLiteral("today.refresh"));
    _refreshAction->setShortcuts({QKeySequence::Refresh, QKeySequence(Qt::CTRL | Qt::Key_R)});
    // Fires only while the focus is in this page or one of its children. The addAction() below is
    // needed for the shortcut to work at all.
    _refreshAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(_refreshAction);
    connect(_refreshAction, &QAction::triggered, this, [guard = QPointer<TodayScreen>(this)] {
        startDetached(
            [guard]() -> QCoro::Task<void> {
                if (guard)
                    co_await guard->refresh();
            },
            QStringLiteral("TodayScreen.refresh"));
    });
}

// The tomato button floats over the grid and can be dragged aside.
void TodayScreen::_makePomodoroButton()
{
    _pomodoro = new QPushButton(this);
    _pomodoro->setObjectName(QStringLiteral("today.pomodoroButton"));
    _pomodoro->setAccessibleName(QStringLiteral("🍅"));
    OnboardingTargets::tag(_pomodoro, QStringLiteral("today.pomodoro"));
    _pomodoro->setFixedSize(kSt.pomodoro, kSt.pomodoro);
    _pomodoro->setIcon(icons::emoji(QStringLiteral("🍅"), kSt.pomodoroIcon));
    _pomodoro->setIconSize(QSize(kSt.pomodoroIcon, kSt.pomodoroIcon));
    _pomodoro->setCursor(Qt::PointingHandCursor);
    theme::setRole(_pomodoro, theme::Role::PomodoroButton);
    auto *shadow = new QGraphicsDropShadowEffect(_pomodoro);
    shadow->setColor(palette::primary.withOpacity(0.3));
    shadow->setOffset(kSt.pomodoroShadowOffset);
    shadow->setBlurRadius(kSt.pomodoroShadowBlur);
    _pomodoro->setGraphicsEffect(shadow);
    // The offsets are distances from the right and bottom edges, so a move to the right or down
    // makes them smaller. A first drag of (-30, -20) sets them to 30 and 20.
    new DragToMove(_pomodoro, [this](QPoint delta) {
        _pomodoroRight -= delta.x();
        _pomodoroBottom -= delta.y();
        placePomodoro();
    });
    connect(_pomodoro, &QPushButton::clicked, this, &TodayScreen::showPomodoroTaskPicker);
    // Messages (a due reminder among them) never cover it.
    ToastHost::keepClear(_pomodoro);
    _pomodoro->raise();
}

QString TodayScreen::greetingFor(const QTime &time)
{
    // Each bound belongs to the later greeting: 05:59 is still night, 06:00 is morning, 12:00
    // afternoon and 18:00 evening. An invalid time has the hour -1 and gets the night text.
    const int hour = time.hour();
    if (hour < 6)
        return QStringLiteral("夜深了");
    if (hour < 12)
        return QStringLiteral("早上好");
    if (hour < 18)
        return QStringLiteral("下午好");
    return QStringLiteral("晚上好");
}

QString TodayScreen::greeting() const
{
    return greetingFor(Platform::clock().now().time());
}

void TodayScreen::_buildHeader()
{
    // Read once for all three labels, so they cannot disagree when midnight falls between two
    // reads.
    const QDateTime now = Platform::clock().now();
    const QDate today = now.date();
    _greetingLabel->setText(greetingFor(now.time()));
    _dateLabel->setText(QStringLiteral("%1月%2日").arg(today.month()).arg(today.day()));
    // Only the last space-separated word is used. The check for an empty list below is needed
    // because last() must not be called on one.
    const QStringList words = zhDateHeader(now).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    _yearLabel->setText(QStringLiteral("%1 · %2").arg(today.year()).arg(words.isEmpty() ? QString() : words.last()));
}

QString TodayScreen::todayPersonsText() const
{
    return _people.text(Platform::clock().now().date());
}

void TodayScreen::_followTodayPersons()
{
    // Under another page (the task list pushed over it) the line waits for the
    // page to show again: with thousands of tasks a read costs a frame, and it
    // would add to the shown page's own work on the same change.
    if (!isVisible()) {
        // showEvent() looks at this flag, so many changes while hidden cost a single read.
        _personsStale = true;
        return;
    }
    _buildTodayPersons();
}

void TodayScreen::_buildTodayPersons()
{
    _personsStale = false;
    const QString text = todayPersonsText();
    _personsLabel->setFullText(text);
    _personsRow->setVisible(!text.isEmpty());
}

QList<Task> TodayScreen::tasksOf(const std::optional<TaskQuadrants> &quadrants, const QString &key)
{
    return quadrants ? quadrants->tasksOf(key) : QList<Task>();
}

void TodayScreen::_buildCompactGrid()
{
    // A rebuild can start from a click inside the old grid, such as the retry button, so the old
    // widget is deleted only once control is back in the event loop. Deleting it at once would
    // destroy the sender during its own signal.
    if (_grid)
        _grid->deleteLater();
    _grid = nullptr;
    const double scale = ui::fontScale(this);

    auto *grid = new QWidget(_gridHost);
    // Error and spinner both require that there are no quadrants, so data once loaded stays
    // visible through a reload, even a failed one. The blank case has no data, no load running and
    // no failure, as when loadQuadrants() first finds nobody signed in.
    if (!_quadrants && _loadFailed) {
        _fillGridError(grid, scale);
    } else if (!_quadrants && _loading) {
        grid->setObjectName(QStringLiteral("today.spinner"));
        auto *box = new QVBoxLayout(grid);
        box->addWidget(
            new ProgressSpinner(st::todayScreen.spinner, st::todayScreen.spinnerStroke, palette::primary, grid), 0,
            Qt::AlignCenter);
    } else if (_quadrants) {
        _fillGridCards(grid, scale);
    } else {
        grid->setObjectName(QStringLiteral("today.blank"));
    }
    _gridHostLayout->addWidget(grid);
    _grid = grid;
    _pomodoro->raise();
    Q_EMIT gridRebuilt();
}

// The quadrants could not be loaded: a cloud, the reason and a retry.
void TodayScreen::_fillGridError(QWidget *grid, double scale)
{
    grid->setObjectName(QStringLiteral("today.error"));
    auto *box = new QVBoxLayout(grid);
    box->addStretch(1);
    auto *cloud = new QLabel(grid);
    cloud->setTextFormat(Qt::PlainText);
    cloud->setPixmap(icons::icon(icons::Icon::CloudOff, palette::textHint)
                         .pixmap(st::todayScreen.errorIcon, st::todayScreen.errorIcon));
    cloud->setAlignment(Qt::AlignCenter);
    box->addWidget(cloud);
    auto *text = new QLabel(QStringLiteral("象限加载失败，请检查网络"), grid);
    text->setTextFormat(Qt::PlainText);
    text->setAlignment(Qt::AlignCenter);
    text->setFont(theme::font(st::todayScreen.errorText, scale));
    theme::setTextColor(text, st::todayScreen.errorText.color);
    box->addWidget(text);
    auto *retry = new QPushButton(icons::icon(icons::Icon::Refresh, palette::primary), QStringLiteral("重试"), grid);
    retry->setObjectName(QStringLiteral("today.retry"));
    setButtonVariant(retry, ButtonVariant::Outlined);
    // With no quadrants, loadQuadrants() clears the failure and rebuilds the grid with the
    // spinner, which removes this button while the load runs.
    connect(retry, &QPushButton::clicked, this, [guard = QPointer<TodayScreen>(this)] {
        startDetached(
            [guard]() -> QCoro::Task<void> {
                if (guard)
                    co_await guard->loadQuadrants();
            },
            QStringLiteral("TodayScreen.retry"));
    });
    box->addWidget(retry, 0, Qt::AlignHCenter);
    box->addStretch(1);
}

// The four cards, two by two.
void TodayScreen::_fillGridCards(QWidget *grid, double scale)
{
    grid->setObjectName(QStringLiteral("today.grid"));
    auto *cells = new QGridLayout(grid);
    cells->setContentsMargins(0, 0, 0, 0);
    cells->setSpacing(st::todayScreen.cellGap);
    const QList<Quadrant> &table = quadrantTable();
    QPointer<TodayScreen> guard(this);
    for (int i = 0; i < table.size(); ++i) {
        // Each card gets the tasks as they stand now; a later change shows through another
        // rebuild. The toggle runs on as a coroutine after the click and so needs the guard.
        auto *card = new QuadrantCard(
            table[i], tasksOf(_quadrants, table[i].key), [this, i] { openCreateTask(i); },
            [guard](QString id) {
            startDetached(
                [guard, id]() -> QCoro::Task<void> {
                    if (guard)
                        co_await guard->toggleQuadrantComplete(id);
                },
                QStringLiteral("TodayScreen.toggle"));
            },
            [this](Task task) { openEditTask(task); }, scale, grid);
        if (i == 0)
            OnboardingTargets::tag(card, QStringLiteral("task.add"));
        // Row by row, two in each: index 2 gives 2 / 2 = 1 and 2 % 2 = 0, the left cell of the
        // second row.
        cells->addWidget(card, i / 2, i % 2);
    }
    cells->setRowStretch(0, 1);
    cells->setRowStretch(1, 1);
    cells->setColumnStretch(0, 1);
    cells->setColumnStretch(1, 1);
}

void TodayScreen::loadData()
{
    AuthProvider &auth = _stores.auth();
    if (!auth.isSignedIn() || !auth.userId())
        return;
    // Three independent loads, so a slow one does not hold up the others. Their results reach the
    // page through the changed() signals connected in _followStores().
    QPointer<TaskProvider> tasks(&_stores.tasks());
    QPointer<TransactionProvider> money(&_stores.transactions());
    QPointer<PersonProvider> persons(&_stores.persons());
    startDetachedFor(
        this,
        [tasks]() -> QCoro::Task<void> {
            if (tasks)
                co_await tasks->loadTasks();
        },
        QStringLiteral("TodayScreen.loadTasks"));
    startDetachedFor(
        this,
        [money]() -> QCoro::Task<void> {
            if (money)
                co_await money->loadTransactions();
        },
        QStringLiteral("TodayScreen.loadTransactions"));
    startDetachedFor(
        this,
        [persons]() -> QCoro::Task<void> {
            if (persons)
                co_await persons->loadPersons();
        },
        QStringLiteral("TodayScreen.loadPersons"));
}

QCoro::Task<void> TodayScreen::loadQuadrants()
{
    QPointer<TodayScreen> guard(this);
    if (!_stores.auth().isSignedIn()) {
        // Ends the initial loading state, so the page does not keep spinning with no request under
        // way.
        _loading = false;
        _buildCompactGrid();
        co_return;
    }
    // Only a page without quadrants shows the spinner; with cards on screen the reload stays in
    // the background.
    if (!_quadrants) {
        _loading = true;
        _loadFailed = false;
        _buildCompactGrid();
    }
    // Taken before the wait and compared after it. If load 1 is slow and a pull starts load 2, the
    // counter stands at 2 and the reply of load 1 is dropped, whichever arrives first.
    const quint64 sequence = ++_quadrantSequence;
    std::optional<TaskQuadrants> loaded;
    try {
        // Starting the request is inside the try too, so an error thrown before the wait also
        // counts as a failed load and leaves loaded empty.
        auto read = RequestScope::call(this, [this] { return _stores.tasks().fetchQuadrants(); });
        loaded = co_await std::move(read);
    } catch (...) {
        // A failed load leaves shown data as it is.
    }
    // This test comes first after the wait, because the sequence check below already reads a
    // member.
    if (!guard)
        co_return;
    // Loads may overlap; only the latest decides.
    if (sequence != _quadrantSequence)
        co_return;
    _loading = false;
    // A good reply replaces the data and clears an earlier failure. A failed one sets _loadFailed
    // only when there are no quadrants; otherwise both branches are skipped and the old cards are
    // drawn again.
    if (loaded) {
        _quadrants = std::move(loaded);
        _loadFailed = false;
    } else if (!_quadrants) {
        _loadFailed = true;
    }
    _buildCompactGrid();
}

QCoro::Task<void> TodayScreen::refresh()
{
    QPointer<TodayScreen> guard(this);
    loadData();
    co_await loadQuadrants();
    Q_UNUSED(guard);
}

// The id is taken by value because the row that passed it may be deleted by a rebuild during the
// wait.
QCoro::Task<void> TodayScreen::toggleQuadrantComplete(QString id)
{
    QPointer<TodayScreen> guard(this);
    if (!_stores.auth().isSignedIn() || !_quadrants)
        co_return;
    // Fixed before the wait: the same value is sent and later written to the local data, so a
    // change in between is not flipped a second time.
    const QString next = _quadrants->isCompleted(id) ? QStringLiteral("pending") : QStringLiteral("completed");
    TaskProvider *tasks = &_stores.tasks();
    const bool ok = co_await tasks->updateTask(id, next);
    if (!guard || !_quadrants)
        co_return;
    if (!ok) {
        // The change was not taken: the row keeps its state.
        showAppToast(this, tasks->error().value_or(TaskProvider::updateFailedText), {.error = true});
        co_return;
    }
    _quadrants->setStatus(id, next);
    _buildCompactGrid();
}

// A task ticked or edited elsewhere (the task list) shows its status here at
// once, also while the quadrants cannot be read again.
void TodayScreen::_followTaskChanges(const QList<qsizetype> &places)
{
    if (!_quadrants)
        return;
    const QList<Task> &tasks = _stores.tasks().tasks();
    bool changed = false;
    for (const qsizetype place : places) {
        // A place outside the list is skipped. follow() stands left of the "or" so that it runs
        // for each valid place; with changed first, the short circuit would skip the tasks after
        // the first match.
        if (place >= 0 && place < tasks.size())
            changed = _quadrants->follow(tasks.at(place)) || changed;
    }
    if (changed)
        _buildCompactGrid();
}

void TodayScreen::_reloadAfterEdit()
{
    // The stores and the quadrant data are loaded separately, so an edit has to bring both up to
    // date.
    loadData();
    _reloadQuadrants();
}

void TodayScreen::_reloadQuadrants()
{
    startDetached(
        [guard = QPointer<TodayScreen>(this)]() -> QCoro::Task<void> {
            if (guard)
                co_await guard->loadQuadrants();
        },
        QStringLiteral("TodayScreen.reload"));
}

void TodayScreen::openCreateTask(int quadrant)
{
    if (_editorFactory)
        Navigator::pushThen(this, _editorFactory(quadrant), [this] { _reloadAfterEdit(); });
}

void TodayScreen::openEditTask(const Task &task)
{
    if (_editTaskFactory)
        Navigator::pushThen(this, _editTaskFactory(task), [this] { _reloadAfterEdit(); });
}

void TodayScreen::showPomodoroTaskPicker()
{
    // The opener takes the quadrants by value, so it works on its own copy and a later reload does
    // not reach it.
    if (_pomodoroOpener)
        _pomodoroOpener(this, _quadrants);
}

// Turns the distances from the lower right corner into a position. In a page 400 wide with margin
// 12, a 56 wide button and an offset of 30, x is 400 - 12 - 30 - 56 = 302.
void TodayScreen::placePomodoro()
{
    const int margin = st::todayScreen.pomodoroMargin;
    const int x = width() - margin - int(_pomodoroRight) - _pomodoro->width();
    const int y = height() - margin - int(_pomodoroBottom) - _pomodoro->height();
    _pomodoro->move(x, y);
    _pomodoro->raise();
}

void TodayScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Catches up on changes that came while the page was hidden; without a missed change, showing
    // it again costs no read.
    if (_personsStale)
        _buildTodayPersons();
}

void TodayScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The offsets stay as they are, so the button keeps its distance from the lower right corner
    // when the size changes.
    placePomodoro();
}
