/*
 * Offers unfinished tasks in a scrolling list grouped by quadrant, or a short notice when there
 * are none. groupsOf turns quadrant data into groups, the constructor filters them into _groups,
 * and whether that is empty decides which of the two layouts is built. A click on a row emits the
 * task, and the host closes the dialog. The list's height is a fraction of the height the host
 * reports: resizing changes the available height, dragging the header changes the fraction, and
 * both end in applyHeight.
 */
#include "screens/today/pomodoro_task_picker.h"

#include "screens/today/pomodoro_styles.h"
#include "utils/colors/palette.h"
#include "widgets/divider.h"
#include "widgets/scroll_column.h"
#include "widgets/shown_text.h"
#include "widgets/text_label.h"
#include "widgets/theme/icons.h"
#include "widgets/theme/style_roles.h"
#include "widgets/theme/theme.h"

#include <QAbstractButton>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const theme::PomodoroTaskPickerStyle &kSt = st::pomodoroTaskPicker;

// One compact row: the task's title on one line, cut with an ellipsis.
class TaskRow : public QAbstractButton {
public:
    TaskRow(const QString &title, QWidget *parent) : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("pomodoroTaskRow"));
        setText(title);
        setFont(theme::font(kSt.row));
        setFixedHeight(kSt.rowHeight);
        setCursor(Qt::PointingHandCursor);
        // Makes Qt repaint the row when the pointer enters or leaves, which the underMouse check
        // in paintEvent depends on.
        setAttribute(Qt::WA_Hover);
    }

    // A constant width keeps a long title from widening the sheet; the title is cut to the real
    // width when painted.
    QSize sizeHint() const override { return {kSt.rowWidthHint, kSt.rowHeight}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // Pressed is tested first, since a pressed row is normally under the pointer too.
        if (isDown())
            p.fillRect(rect(), kSt.row.color.withOpacity(kSt.pressedOpacity));
        else if (underMouse())
            p.fillRect(rect(), kSt.row.color.withOpacity(kSt.hoverOpacity));
        p.setFont(font());
        p.setPen(kSt.row.color.color());
        const QRect textRect = rect().adjusted(kSt.sideInset, 0, -kSt.sideInset, 0);
        p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, ui::elided(fontMetrics(), text(), textRect.width()));
    }
};

}  // namespace

// The list order is the order on screen. The keys are passed unchanged to TaskQuadrants::tasksOf,
// so they have to match the keys it knows.
const QList<std::pair<QString, QString>> &PomodoroTaskPicker::quadrantHeadings()
{
    static const QList<std::pair<QString, QString>> headings = {
        {QStringLiteral("important_urgent"), QStringLiteral("🔴 重要且紧急")},
        {QStringLiteral("important_not_urgent"), QStringLiteral("🟢 重要不紧急")},
        {QStringLiteral("unimportant_urgent"), QStringLiteral("🟠 紧急不重要")},
        {QStringLiteral("unimportant_not_urgent"), QStringLiteral("⚪ 不紧急不重要")},
    };
    return headings;
}

QList<Task> PomodoroTaskPicker::tasksOf(const std::optional<TaskQuadrants> &quadrants, const QString &key)
{
    return quadrants ? quadrants->tasksOf(key) : QList<Task>();
}

// Gives a group for each heading even when it has no tasks, or when there is no data yet; the
// constructor drops the empty ones.
QList<PomodoroTaskGroup> PomodoroTaskPicker::groupsOf(const std::optional<TaskQuadrants> &quadrants)
{
    QList<PomodoroTaskGroup> groups;
    for (const auto &[key, heading] : quadrantHeadings())
        groups.append({key, heading, tasksOf(quadrants, key)});
    return groups;
}

PomodoroTaskPicker::PomodoroTaskPicker(const QList<PomodoroTaskGroup> &groups, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PomodoroTaskPicker"));
    // Copies the open tasks into new groups, leaving the caller's list untouched and the order of
    // groups and tasks as given. A group whose tasks are all completed ends up empty and is
    // skipped, so no heading stands without rows.
    for (const PomodoroTaskGroup &group : groups) {
        PomodoroTaskGroup open{group.key, group.heading, {}};
        for (const Task &task : group.tasks) {
            if (task.status() != TaskStatus::completed)
                open.tasks.append(task);
        }
        if (!open.tasks.isEmpty())
            _groups.append(std::move(open));
    }

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The choice is made once, here: _groups doesn't change afterwards, so the layout always fits
    // it.
    if (_groups.isEmpty())
        buildEmpty(column);
    else
        buildList(column);
}

// Builds no header, so there is nothing to drag, and _header stays null.
void PomodoroTaskPicker::buildEmpty(QVBoxLayout *column)
{
    column->addSpacing(kSt.emptyGap);
    auto *text = textLabel(QStringLiteral("当前没有未完成的任务"), kSt.empty);
    text->setObjectName(QStringLiteral("pomodoroPickerEmpty"));
    column->addWidget(text, 0, Qt::AlignHCenter);
    column->addSpacing(kSt.emptyGap);
}

void PomodoroTaskPicker::buildList(QVBoxLayout *column)
{
    _header = new QWidget(this);
    _header->setObjectName(QStringLiteral("pomodoroPickerHeader"));
    _header->setCursor(Qt::SizeVerCursor);
    // The header is a plain widget, so its mouse events are caught in this class's eventFilter,
    // which turns them into a drag.
    _header->installEventFilter(this);
    auto *headerRow = new QHBoxLayout(_header);
    headerRow->setContentsMargins(kSt.header);
    auto *title = textLabel(QStringLiteral("选择任务开始番茄钟"), kSt.title);
    title->setObjectName(QStringLiteral("pomodoroPickerTitle"));
    headerRow->addWidget(title, 1);
    auto *close = new QPushButton(_header);
    close->setObjectName(QStringLiteral("pomodoroPickerClose"));
    close->setToolTip(QStringLiteral("关闭"));
    close->setIcon(icons::icon(icons::Icon::Close, palette::textSecondary));
    close->setIconSize(QSize(theme::metrics::iconSize, theme::metrics::iconSize));
    // A child widget inherits its parent's cursor, so without this the button would show the
    // header's resize cursor.
    close->setCursor(Qt::ArrowCursor);
    theme::setButtonVariant(close, theme::ButtonVariant::Icon);
    connect(close, &QPushButton::clicked, this, &PomodoroTaskPicker::closeRequested);
    headerRow->addWidget(close);
    column->addWidget(_header);
    column->addWidget(new Divider);

    // The rows stand on the sheet's white.
    auto *scroll = new ScrollColumn(ScrollColumn::NoHorizontalBar | ScrollColumn::ClearContent, this);
    QWidget *list = scroll->content();
    QVBoxLayout *rows = scroll->column();
    rows->setContentsMargins(0, 0, 0, kSt.listBottom);
    for (const PomodoroTaskGroup &group : _groups) {
        auto *heading = textLabel(group.heading, kSt.headingText);
        heading->setObjectName(QStringLiteral("pomodoroGroupHeading"));
        heading->setContentsMargins(kSt.heading);
        rows->addWidget(heading);
        for (const Task &task : group.tasks) {
            const QString title = task.title();
            // The substitute name is for display; the task emitted below keeps its empty title.
            auto *row = new TaskRow(title.isEmpty() ? QStringLiteral("未命名任务") : title, list);
            // The task is captured by value, because the loop's reference is gone by the time the
            // row is clicked.
            connect(row, &QAbstractButton::clicked, this, [this, task] { Q_EMIT selected(task); });
            rows->addWidget(row);
        }
        rows->addWidget(new Divider);
    }
    rows->addStretch(1);
    column->addWidget(scroll, 1);
    // Has no effect until the host has called setAvailableHeight with a positive height.
    applyHeight();
}

// The fraction survives a resize: at 0.4, going from 800 to 600 px shrinks the sheet from 320 to
// 240 px.
void PomodoroTaskPicker::setAvailableHeight(int height)
{
    _availableHeight = height;
    applyHeight();
}

// Values beyond the limits are pulled to the nearest one, so 0.9 becomes 0.7 and 0.1 becomes 0.2.
void PomodoroTaskPicker::setHeightFraction(double fraction)
{
    _fraction = std::clamp(fraction, minFraction, maxFraction);
    applyHeight();
}

void PomodoroTaskPicker::applyHeight()
{
    // The empty notice keeps its own height; only the list is a draggable sheet.
    if (_groups.isEmpty() || _availableHeight <= 0)
        return;
    setFixedHeight(qRound(_availableHeight * _fraction));
}

// Drags the sheet by its header: a left press records the start, moves set the fraction, and a
// release ends the drag. Handled events return true and stop here; the rest go to the base class.
// The check for a positive available height also guards the division below.
bool PomodoroTaskPicker::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _header && _availableHeight > 0) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto *e = static_cast<QMouseEvent *>(event);
            if (e->button() == Qt::LeftButton) {
                // Global coordinates are needed because the header itself moves as the height
                // changes, which would shift local ones under a still pointer.
                _dragStartY = qRound(e->globalPosition().y());
                _dragStartFraction = _fraction;
                return true;
            }
            break;
        }
        case QEvent::MouseMove:
            // An optional marks whether a drag is running, since 0 is a valid screen position.
            if (_dragStartY) {
                auto *e = static_cast<QMouseEvent *>(event);
                const int dy = qRound(e->globalPosition().y()) - *_dragStartY;
                // Screen y grows downwards, so dragging up enlarges the sheet: from 0.4 at 800 px,
                // a dy of -80 gives 0.4 + 0.1 = 0.5. Measuring from the start of the drag rather
                // than the last move keeps rounding and clamping from adding up.
                setHeightFraction(_dragStartFraction - double(dy) / _availableHeight);
                return true;
            }
            break;
        case QEvent::MouseButtonRelease:
            if (_dragStartY) {
                _dragStartY.reset();
                return true;
            }
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void PomodoroTaskPicker::paintEvent(QPaintEvent *)
{
    // White, with rounded top corners only: the sheet rises from the bottom edge.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    QPainterPath shape;
    shape.moveTo(r.left(), r.bottom() + 1);
    shape.lineTo(r.left(), r.top() + kSt.radius);
    // Sweeps clockwise from nine to twelve o'clock in a box twice the radius wide.
    shape.arcTo(QRectF(r.left(), r.top(), 2 * kSt.radius, 2 * kSt.radius), 180, -90);
    shape.lineTo(r.right() + 1 - kSt.radius, r.top());
    shape.arcTo(QRectF(r.right() + 1 - 2 * kSt.radius, r.top(), 2 * kSt.radius, 2 * kSt.radius), 90, -90);
    shape.lineTo(r.right() + 1, r.bottom() + 1);
    shape.closeSubpath();
    p.fillPath(shape, palette::surface.color());
}
