#pragma once

#include "models/task.h"
#include "models/task_list_index.h"
#include "screens/tasks/task_card_painter.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QModelIndex>
#include <QRect>
#include <QSet>
#include <QWidget>

#include <functional>
#include <optional>

class AppStores;
class FloatingActionButton;
class OfflineBanner;
class ProgressSpinner;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QTimer;
class QVBoxLayout;
class SegmentedChoice;
class StatChip;
class SwipeListView;
class TaskCardDelegate;
class TaskListModel;

// The task management page: overview counts, a status filter that reloads the
// shared task store, a local search, and the tasks as swipeable cards ranked
// by urgency. Ticking a card completes it (a recurring task asks the server
// for its next occurrence instead); a row's pane edits or deletes it.
class TaskScreen : public QWidget {
    Q_OBJECT
public:
    // Builds the task editor page: empty for a new task, else for the task.
    using EditorFactory = std::function<QWidget *(std::optional<Task> task)>;

    explicit TaskScreen(AppStores &stores, QWidget *parent = nullptr);
    ~TaskScreen() override;

    // Without a factory the floating button and 修改 do nothing.
    void setEditorFactory(EditorFactory factory);

    // The chosen status segment's wire value; none for 全部.
    const std::optional<QString> &statusFilter() const { return _statusFilter; }
    // As a segment press does: narrows the list at once, then reloads the store.
    void selectStatus(const QString &segmentValue);
    QString searchText() const;
    void setSearchText(const QString &text);

    // The tasks as shown, in order.
    QList<Task> shownTasks() const;
    // The list of cards, and where a shown task stands in it, by its id.
    SwipeListView *listView() const { return _listView; }
    QModelIndex indexFor(const QString &taskId) const;
    // What the card of a shown task shows; none when it is not shown.
    std::optional<TaskCardData> cardFor(const QString &taskId) const;
    // The card's tick box, in the list's viewport; empty when not in view.
    QRect tickRectFor(const QString &taskId) const;

    void _loadTasks();
    void _openCreateSheet();
    void _openEditSheet(const Task &task);
    QCoro::Task<void> _completeTask(Task task);
    QCoro::Task<void> _deleteTask(Task task);
    void _resetSearch();
    // Reload and clear the search, as a pull on the list does.
    void _refreshFromPull();

    // "Today" of the page, from the platform clock.
    static QDateTime _today();

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *buildAppBar();
    QWidget *_makeTitleRow(QWidget *bar);
    QWidget *_makeSearchRow(QWidget *bar);
    QWidget *_makeSpinnerPage();
    QWidget *_makeContent();
    QWidget *_makeAboveList();
    void _makeListView();
    void _connectSignals();
    void _scheduleRebuild();
    QWidget *_buildOverviewBar();
    void rebuild();
    // A store's change: the index reads it, and the rows follow at once, or
    // in a turn of their own after a list laid out anew.
    void _rebuildFromStore();
    void _readIndex();
    void _showIndex();
    void updateOverview();
    void updateList();
    // False when the last store step needs the whole list worked out again.
    bool updateRowsInPlace(const QString &needle);
    // The rows follow a task that moved in the store's list.
    void followMove(const TaskListIndex::Move &move, const QString &needle);
    void applyPadding();
    void applyScale();
    std::optional<Task> taskAt(const QModelIndex &index) const;
    void onAction(const QModelIndex &index, const QString &action);
    QCoro::Task<void> completeOnce(Task task, QString id);

    AppStores &_stores;
    EditorFactory _editorFactory;
    std::optional<QString> _statusFilter;
    TaskListIndex _index;
    // What the rows were last worked out for.
    bool _listBuilt = false;
    std::optional<QString> _listFilter;
    QString _listNeedle;
    bool _started = false;
    bool _rebuildPending = false;
    // Index steps read since the rows were last made.
    int _stepsUnshown = 0;
    // Runs _showIndex() after a list laid out anew, once the loop has turned.
    QTimer *_showTimer = nullptr;
    // What the store said changed since the last rebuild: the places of
    // replaced records, unless the whole list is to be read again.
    bool _listReplaced = true;
    QList<qsizetype> _replacedPlaces;
    // A task moved: its places, and the records replaced since (places after it).
    struct Moved {
        qsizetype from = 0;
        qsizetype to = 0;
        QList<qsizetype> places;
    };
    std::optional<Moved> _moved;
    // Ids whose completion is under way: a second tick waits for the first.
    QSet<QString> _completing;

    QWidget *_back = nullptr;
    QLineEdit *_searchController = nullptr;
    QStackedWidget *_body = nullptr;
    ProgressSpinner *_spinner = nullptr;
    QWidget *_overview = nullptr;
    StatChip *_pendingChip = nullptr;
    StatChip *_inProgressChip = nullptr;
    StatChip *_completedChip = nullptr;
    QLabel *_rateText = nullptr;
    QWidget *_rateBar = nullptr;
    SegmentedChoice *_segments = nullptr;
    QWidget *_listColumn = nullptr;
    QWidget *_aboveList = nullptr;
    QWidget *_listEnd = nullptr;
    SwipeListView *_listView = nullptr;
    TaskListModel *_model = nullptr;
    TaskCardDelegate *_delegate = nullptr;
    OfflineBanner *_offline = nullptr;
    QLabel *_emptyText = nullptr;
    FloatingActionButton *_fab = nullptr;
};
