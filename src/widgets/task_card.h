#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>

class IconView;
class QAbstractButton;
class QLabel;

// What one task card shows; the list works it out from the task.
struct TaskCardData {
    QString title;
    bool recurring = false;
    bool completed = false;
    QColor priorityColor;
    QString dueText;                 // "" hides the due line
    std::optional<QColor> dueColor;  // none: mid grey
    QString overdueLabel;            // "" hides the pill
    std::optional<QString> personNames;
};

// One task as a rounded card: a priority stripe, the title (struck through
// when done), the due line, the linked people, an overdue pill and a tick box.
// The card itself does not take presses (the row that holds it does); only the
// tick box reports, through `toggleRequested`.
class TaskCard : public QWidget {
    Q_OBJECT
public:
    explicit TaskCard(QWidget *parent = nullptr);

    void setData(const TaskCardData &data);
    const TaskCardData &data() const { return _data; }

    QAbstractButton *tickBox() const { return _tick; }
    // The visible lines, for layout checks.
    QString titleText() const;
    bool showsDueLine() const;
    bool showsPeopleLine() const;
    bool showsOverduePill() const;
    QColor dueLineColor() const;

signals:
    void toggleRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyFonts();
    void refresh();

    TaskCardData _data;
    double _scale = 0;
    QWidget *_stripe;
    IconView *_repeat;
    QLabel *_title;
    QLabel *_due;
    QWidget *_peopleRow;
    QLabel *_people;
    QLabel *_pill;
    QAbstractButton *_tick;
};
