#pragma once

#include "models/task.h"
#include "models/task_quadrants.h"
#include "screens/today/today_people.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QTime>
#include <QWidget>

#include <functional>
#include <optional>

class AppStores;
class ElidedLabel;
class QAction;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class PullRefreshArea;
class QPushButton;
class QStackedLayout;
class QVBoxLayout;

// The Today tab: greeting and date, the people linked to today, and the four
// task quadrants of the server's quadrant view. The screen keeps the quadrant
// data itself; a tick patches it in place.
class TodayScreen : public QWidget {
    Q_OBJECT
public:
    // One quadrant of the grid, in grid order (top left to bottom right).
    struct Quadrant {
        QString key;
        QString title;
        QString hint;
        QColor color;
        QString importance;
        QString priority;
        QString urgency;
    };
    static const QList<Quadrant> &quadrantTable();

    explicit TodayScreen(AppStores &stores, QWidget *parent = nullptr);
    ~TodayScreen() override;

    // Pages the screen opens, each pushed on the navigator. A page made by the
    // editor factories reloads the screen's data when it closes. Unset: nothing.
    void setEditorFactory(std::function<QWidget *(int quadrant)> factory) { _editorFactory = std::move(factory); }
    void setEditTaskFactory(std::function<QWidget *(const Task &task)> factory)
    {
        _editTaskFactory = std::move(factory);
    }
    void setTaskListFactory(std::function<QWidget *()> factory) { _taskListFactory = std::move(factory); }
    void setAiReviewFactory(std::function<QWidget *()> factory) { _aiReviewFactory = std::move(factory); }
    // Opens the pomodoro flow with the quadrant data as it stands (none before a load).
    void setPomodoroOpener(std::function<void(QWidget *context, std::optional<TaskQuadrants> quadrants)> opener)
    {
        _pomodoroOpener = std::move(opener);
    }

    static QString greetingFor(const QTime &time);
    QString greeting() const;

    const std::optional<TaskQuadrants> &quadrants() const { return _quadrants; }
    bool isLoading() const { return _loading; }
    bool loadFailed() const { return _loadFailed; }
    // Fresh task copies of one quadrant, in the reply's order.
    static QList<Task> tasksOf(const std::optional<TaskQuadrants> &quadrants, const QString &key);

    // Starts the store loads (tasks, money, people) without waiting.
    void loadData();
    QCoro::Task<void> loadQuadrants();
    // Pull-to-refresh: starts the store loads, ends with the quadrant load.
    QCoro::Task<void> refresh();
    QCoro::Task<void> toggleQuadrantComplete(QString id);

    void openCreateTask(int quadrant);
    void openEditTask(const Task &task);
    void showPomodoroTaskPicker();

    // The people line's text; empty when it is hidden.
    QString todayPersonsText() const;
    QPushButton *pomodoroButton() const { return _pomodoro; }
    QPointF pomodoroOffset() const { return {_pomodoroRight, _pomodoroBottom}; }

Q_SIGNALS:
    // The grid was rebuilt (after a load, a failure or a tick).
    void gridRebuilt();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QHBoxLayout *_makeDateHeader(double scale);
    void _makePersonsLine(double scale);
    void _makeRefreshAction();
    void _makePomodoroButton();
    PullRefreshArea *_makePullArea(QWidget *content);
    void _followStores();
    void _buildHeader();
    void _buildTodayPersons();
    // The line follows a store's change now when shown, else when next shown.
    void _followTodayPersons();
    void _buildCompactGrid();
    void _fillGridError(QWidget *grid, double scale);
    void _fillGridCards(QWidget *grid, double scale);
    void placePomodoro();
    void _reloadAfterEdit();
    void _reloadQuadrants();
    void _followTaskChanges(const QList<qsizetype> &places);

    AppStores &_stores;
    std::optional<TaskQuadrants> _quadrants;
    bool _loading = true;
    // The people line missed a change while hidden.
    bool _personsStale = false;
    bool _loadFailed = false;
    double _pomodoroRight = 0;
    double _pomodoroBottom = 0;
    quint64 _quadrantSequence = 0;

    std::function<QWidget *(int)> _editorFactory;
    std::function<QWidget *(const Task &)> _editTaskFactory;
    std::function<QWidget *()> _taskListFactory;
    std::function<QWidget *()> _aiReviewFactory;
    std::function<void(QWidget *, std::optional<TaskQuadrants>)> _pomodoroOpener;

    QLabel *_greetingLabel = nullptr;
    QLabel *_dateLabel = nullptr;
    QLabel *_yearLabel = nullptr;
    QWidget *_personsRow = nullptr;
    ElidedLabel *_personsLabel = nullptr;
    QWidget *_gridHost = nullptr;
    QVBoxLayout *_gridHostLayout = nullptr;
    QPointer<QWidget> _grid;
    QPushButton *_pomodoro = nullptr;
    QAction *_refreshAction = nullptr;
    // Brought up to date by todayPersonsText(), which reads it.
    mutable TodayPeople _people;
};
