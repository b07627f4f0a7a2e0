#pragma once

#include "models/task.h"
#include "models/task_quadrants.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class QVBoxLayout;

// The tasks of one quadrant, offered under its heading.
struct PomodoroTaskGroup {
    QString key;
    QString heading;
    QList<Task> tasks;
};

// The chooser of the task to focus on: the unfinished tasks of the Today
// quadrants, grouped by quadrant in a fixed order. Completed tasks are left
// out (cancelled ones stay), and so are groups with nothing left.
class PomodoroTaskPicker : public QWidget {
    Q_OBJECT
public:
    explicit PomodoroTaskPicker(const QList<PomodoroTaskGroup> &groups, QWidget *parent = nullptr);

    // The four quadrant keys with their headings, in the chooser's order.
    static const QList<std::pair<QString, QString>> &quadrantHeadings();
    // The tasks under one key of the Today quadrant data (`TaskQuadrants::tasksOf`);
    // none before a load.
    static QList<Task> tasksOf(const std::optional<TaskQuadrants> &quadrants, const QString &key);
    // The four groups of the quadrant data, in order, completed tasks included.
    static QList<PomodoroTaskGroup> groupsOf(const std::optional<TaskQuadrants> &quadrants);

    // The groups offered (completed tasks and empty groups removed).
    const QList<PomodoroTaskGroup> &shownGroups() const { return _groups; }
    bool isEmpty() const { return _groups.isEmpty(); }

    // The sheet opens at 40 % of the height it stands in and can be dragged by
    // its header between 20 % and 70 %.
    static constexpr double initialFraction = 0.4;
    static constexpr double minFraction = 0.2;
    static constexpr double maxFraction = 0.7;
    void setAvailableHeight(int height);
    double heightFraction() const { return _fraction; }
    void setHeightFraction(double fraction);

Q_SIGNALS:
    void selected(const Task &task);
    void closeRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildEmpty(QVBoxLayout *column);
    void buildList(QVBoxLayout *column);
    void applyHeight();

    QList<PomodoroTaskGroup> _groups;
    QWidget *_header = nullptr;
    int _availableHeight = 0;
    double _fraction = initialFraction;
    std::optional<int> _dragStartY;
    double _dragStartFraction = 0;
};
