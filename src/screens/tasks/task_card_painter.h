#pragma once

#include "screens/tasks/task_list_styles.h"
#include "widgets/theme/icons.h"

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QRect>
#include <QString>

#include <optional>
#include <vector>

class QPainter;

// What the height of a task card depends on.
struct TaskCardShape {
    bool recurring = false;
    bool dueLine = false;
    bool peopleLine = false;
    bool overduePill = false;

    bool operator==(const TaskCardShape &) const = default;
};

// What one task card shows; the list works it out from the task.
struct TaskCardData {
    QString title;
    bool recurring = false;
    bool completed = false;
    QColor priorityColor;
    QString dueText;  // "" hides the due line
    std::optional<QColor> dueColor;  // none: mid grey
    QString overdueLabel;  // "" hides the pill
    std::optional<QString> personNames;

    bool showsDueLine() const { return !dueText.isEmpty(); }
    bool showsPeopleLine() const { return personNames.has_value(); }
    // A cancelled task keeps the pill; only a finished one loses it.
    bool showsOverduePill() const { return !overdueLabel.isEmpty() && !completed; }
    TaskCardShape shape() const { return {recurring, showsDueLine(), showsPeopleLine(), showsOverduePill()}; }

    bool operator==(const TaskCardData &) const = default;
};

// Lays out and paints one task card as a rounded card: a priority stripe, the
// title (struck through when done), the due line, the linked people, an
// overdue pill and a tick box. No widgets: a list of thousands costs only the
// rows in view.
class TaskCardPainter {
public:
    explicit TaskCardPainter(const theme::TaskCardStyle &st = st::taskCard);

    // The font scale of the window; fonts are rebuilt only when it changes.
    void setScale(double scale);
    double scale() const { return _scale; }

    struct Layout {
        QRect stripe;
        QRect repeatIcon;  // empty when not recurring
        QRect title;
        QRect due;  // empty when hidden
        QRect peopleIcon;  // empty when hidden
        QRect people;
        QRect pill;  // empty when hidden
        QRect tick;  // the press area of the tick box
    };

    // The card's height for its data; it does not depend on the width.
    int height(const TaskCardData &data) const { return height(data.shape()); }
    int height(const TaskCardShape &shape) const;
    Layout layout(const TaskCardData &data, const QRect &rect) const;
    // `rect` is the whole card, its elevation included.
    void paint(QPainter &p, const QRect &rect, const TaskCardData &data, bool tickHovered,
               qreal devicePixelRatio) const;

    const theme::TaskCardStyle &style() const { return _st; }

private:
    // A glyph tinted and rasterised once per icon, size and pixel ratio.
    const QPixmap &icon(icons::Icon which, const QColor &color, int px, qreal devicePixelRatio) const;
    int linesHeight(const TaskCardShape &shape) const;
    int titleRowHeight(bool recurring) const;
    int pillHeight() const;
    // The steps of paint().
    void paintCard(QPainter &p, const QRect &rect) const;
    void paintLines(QPainter &p, const Layout &l, const TaskCardData &data, qreal devicePixelRatio) const;
    void paintPill(QPainter &p, const QRect &pill, const TaskCardData &data) const;
    void paintTick(QPainter &p, const QRect &tick, const TaskCardData &data, bool hovered,
                   qreal devicePixelRatio) const;
    const QFont &titleFont(const TaskCardData &data) const { return data.completed ? _titleDone : _title; }

    const theme::TaskCardStyle &_st;
    double _scale = 0;
    QFont _title;
    QFont _titleDone;
    QFont _due;
    QFont _people;
    QFont _pill;
    int _titleHeight = 0;
    int _dueHeight = 0;
    int _peopleHeight = 0;
    int _pillTextHeight = 0;
    struct Stamp {
        icons::Icon icon;
        int px;
        qreal devicePixelRatio;
        QPixmap pixmap;
    };
    mutable std::vector<Stamp> _icons;
};
