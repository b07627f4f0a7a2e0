#pragma once

#include "models/task.h"
#include "screens/today/today_screen.h"

#include <QFrame>
#include <QList>
#include <QString>

#include <functional>

class ElidedLabel;
class QLabel;
class QVBoxLayout;
class QuadrantRowDelegate;
class QuadrantRowModel;
class SwipeListView;
struct QuadrantRow;

// One quadrant card of the Today tab: stripe, title with the task count,
// hint, and the quadrant's tasks as painted rows. A click anywhere a row does
// not take adds a task; a tick toggles a task, the rest of a row opens it.
class QuadrantCard : public QFrame {
public:
    QuadrantCard(const TodayScreen::Quadrant &q, const QList<Task> &tasks, std::function<void()> onAdd,
                 std::function<void(QString)> onToggle, std::function<void(Task)> onOpen, double scale,
                 QWidget *parent);

    bool showsFade() const { return _showFade; }
    bool eventFilter(QObject *watched, QEvent *event) override;

    // A label of the Today tab that takes its clicks: a click on a title never adds a task.
    static ElidedLabel *clickLabel(const QString &text, QWidget *parent);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QVBoxLayout *buildFrame(const TodayScreen::Quadrant &q);
    void buildHeader(QVBoxLayout *box, const TodayScreen::Quadrant &q, qsizetype taskCount, double scale);
    void buildEmpty(QVBoxLayout *box, double scale);
    void buildList(QVBoxLayout *box, const TodayScreen::Quadrant &q, const QList<Task> &tasks, double scale);
    static QList<QuadrantRow> quadrantRows(const QList<Task> &tasks);
    void buildFade(double scale);
    void clickedAt(const QPoint &pos);
    void placeFade();
    void _updateFade();

    std::function<void()> _onAdd;
    std::function<void(QString)> _onToggle;
    std::function<void(Task)> _onOpen;
    SwipeListView *_list = nullptr;
    QuadrantRowModel *_model = nullptr;
    QuadrantRowDelegate *_delegate = nullptr;
    QLabel *_fade = nullptr;
    bool _showFade = false;
};
