/*
 * Builds one quadrant card, shows its tasks as rows and turns mouse clicks into the three
 * callbacks given to the constructor. Tasks become QuadrantRow values, which the row model holds
 * and the delegate paints. An empty card gets a hint label instead, and its list, model, delegate
 * and fade pointers stay null, so code that can run on both kinds of card tests them first. Clicks
 * arrive by two ways: those on the list's viewport through eventFilter() and clickedAt(), those on
 * the rest of the card through mouseReleaseEvent(). The fade follows the list's scroll bar and is
 * placed by hand over the layout.
 */
#include "screens/today/quadrant_card.h"

#include "models/task_status.h"
#include "screens/today/today_styles.h"
#include "utils/colors/palette.h"
#include "widgets/elided_label.h"
#include "widgets/keyed_list_model.h"
#include "widgets/shown_text.h"
#include "widgets/swipe_list_delegate.h"
#include "widgets/swipe_list_view.h"
#include "widgets/theme/icons.h"
#include "widgets/theme/style_roles.h"
#include "widgets/theme/theme.h"
#include "widgets/ui_context.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

using namespace theme;

namespace {

const theme::TodayScreenStyle &kSt = st::todayScreen;

}  // namespace

// One task row of a card, as painted: tick box and title.
struct QuadrantRow {
    QString key;
    // The whole task, kept so that a click can hand it to the open callback.
    Task task;
    QString id;
    QString title;
    bool ticked = false;

    // Compares the key, the id and what is painted. The task itself is left out, so a change in
    // another of its fields leaves two rows equal.
    bool operator==(const QuadrantRow &other) const
    {
        return key == other.key && id == other.id && title == other.title && ticked == other.ticked;
    }
};

class QuadrantRowModel : public KeyedListModel<QuadrantRow> {
public:
    using KeyedListModel::KeyedListModel;

    // The delegate reads rows straight from the model, so these roles serve readers that go
    // through Qt's model interface, such as accessibility tools.
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= rowCount())
            return {};
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return rowAt(index.row()).title;
        return {};
    }
};

// Paints a card's rows: a tick box (filled with the quadrant's colour once
// done) and the title, elided to the width, struck through once done.
class QuadrantRowDelegate : public SwipeListDelegate {
public:
    // Fonts and row height are worked out once here, for the given scale. The height is the larger
    // of tick box and title line plus the padding on both sides: a tick of 20, a line of 24 and a
    // padding of 6 would give 24 + 12 = 36.
    QuadrantRowDelegate(SwipeListView *view, const QuadrantRowModel *model, const QColor &color, double scale)
        : SwipeListDelegate(view), _model(model), _color(color)
    {
        _title = theme::font(kSt.rowTitle.pixelSize, kSt.rowTitle.weight, scale);
        // Same pixel size as the open title, because the row height is measured with _title alone.
        _done = theme::font(kSt.rowTitle.pixelSize, QFont::Normal, scale);
        _done.setStrikeOut(true);
        _height = qMax(kSt.tick, QFontMetrics(_title).height()) + 2 * kSt.rowPadding;
        _check = icons::icon(icons::Icon::Check, palette::onPrimary);
    }

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return {0, _height}; }

    // The tick box of a row standing in `row`.
    static QRect tickRect(const QRect &row)
    {
        // Shared by paintRow() and clickedAt(), so the square that toggles is the square that is
        // painted. For a row at top 100 with height 36 and a tick of 20, the box starts at 100 + 8
        // = 108.
        const int size = st::todayScreen.tick;
        return {row.left(), row.top() + (row.height() - size) / 2, size, size};
    }

protected:
    void paintRow(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index, bool) const override
    {
        if (index.row() >= _model->rowCount())
            return;
        const QuadrantRow &row = _model->rowAt(index.row());
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const QRect tick = tickRect(option.rect);
        // A pen is centred on its path, so the box is drawn half a border further in; otherwise
        // the stroke would stick out of the tick square. A border of 2 moves each edge in by 1.
        const qreal half = kSt.tickBorder / 2;
        p->setPen(QPen(row.ticked ? _color : palette::textHint.color(), kSt.tickBorder));
        p->setBrush(row.ticked ? _color : palette::surface.color());
        p->drawRoundedRect(QRectF(tick).adjusted(half, half, -half, -half), kSt.tickRadius, kSt.tickRadius);
        if (row.ticked) {
            const QRect icon(tick.left() + (tick.width() - kSt.tickIcon) / 2,
                             tick.top() + (tick.height() - kSt.tickIcon) / 2, kSt.tickIcon, kSt.tickIcon);
            _check.paint(p, icon);
        }
        // QRect::right() is left + width - 1, hence the + 1 here and in the text's width: a box at
        // 0 of width 20 has right() 19, and the gap starts at 20.
        const int left = tick.right() + 1 + kSt.rowGap;
        const QRect text(left, option.rect.top(), option.rect.right() + 1 - left, option.rect.height());
        const QFont &font = row.ticked ? _done : _title;
        p->setFont(font);
        p->setPen(row.ticked ? palette::textHint.color() : palette::text.color());
        // In a very narrow row the width left for the text can fall below zero; it is then elided
        // to 0.
        p->drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                    ui::elided(QFontMetrics(font), row.title, qMax(0, text.width())));
        p->restore();
    }

private:
    const QuadrantRowModel *_model;
    QColor _color;
    QFont _title;
    QFont _done;
    QIcon _check;
    int _height = 0;
};

namespace {

// Empty room under a card's last row.
class ListGap : public QWidget {
public:
    ListGap(int height, QWidget *parent = nullptr) : QWidget(parent), _height(height)
    {
        // Mouse events pass through the gap to the widget below it, so it does not swallow clicks
        // meant to add a task.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    QSize sizeHint() const override { return {0, _height}; }

private:
    int _height;
};

}  // namespace

ElidedLabel *QuadrantCard::clickLabel(const QString &text, QWidget *parent)
{
    auto *label = new ElidedLabel(text, parent);
    label->setClickable(true);
    return label;
}

// The build order is the order from top to bottom in the box. The fade comes last because
// buildFade() needs the list and its scroll bar.
QuadrantCard::QuadrantCard(const TodayScreen::Quadrant &q, const QList<Task> &tasks, std::function<void()> onAdd,
                           std::function<void(QString)> onToggle, std::function<void(Task)> onOpen, double scale,
                           QWidget *parent)
    : QFrame(parent), _onAdd(std::move(onAdd)), _onToggle(std::move(onToggle)), _onOpen(std::move(onOpen))
{
    auto *box = buildFrame(q);
    buildHeader(box, q, tasks.size(), scale);
    if (tasks.isEmpty()) {
        buildEmpty(box, scale);
        return;
    }
    buildList(box, q, tasks, scale);
    buildFade(scale);
}

bool QuadrantCard::eventFilter(QObject *watched, QEvent *event)
{
    // Only the list's viewport is handled here; an empty card has no list at all.
    if (!_list || watched != _list->viewport())
        return QFrame::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // Left presses are consumed, so the view never starts its own handling of them; other
        // buttons go on to it. Qt sends the second press of a double click as MouseButtonDblClick,
        // so it is taken the same way.
        return static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton;
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        const QPoint pos = mouse->position().toPoint();
        // A press dragged out of the viewport and released there does nothing, though its release
        // is still consumed.
        if (_list->viewport()->rect().contains(pos))
            clickedAt(pos);
        return true;
    }
    default:
        return QFrame::eventFilter(watched, event);
    }
}

void QuadrantCard::mousePressEvent(QMouseEvent *event)
{
    // An accepted press does not travel on to the parent widget.
    event->accept();
}

void QuadrantCard::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    // A release outside the card cancels the click. Calling an empty std::function would throw,
    // hence the test of _onAdd.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && _onAdd)
        _onAdd();
}

void QuadrantCard::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    // _updateFade() places the fade only when its visibility flips, so a resize has to move it
    // here.
    placeFade();
    _updateFade();
}

QVBoxLayout *QuadrantCard::buildFrame(const TodayScreen::Quadrant &q)
{
    setObjectName(QStringLiteral("todayCard_") + q.key);
    setCursor(Qt::PointingHandCursor);
    theme::setRole(this, theme::Role::TodayCard);
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(kSt.cardPadding);
    box->setSpacing(kSt.cardGap);
    return box;
}

// The colour stripe, the title with the task count and the hint.
void QuadrantCard::buildHeader(QVBoxLayout *box, const TodayScreen::Quadrant &q, qsizetype taskCount, double scale)
{
    auto *bar = new QWidget(this);
    bar->setFixedSize(kSt.stripe);
    theme::setRole(bar, theme::Role::TodayStripe);
    // The stripe gets its colour from the style rule whose quadrant state equals q.key, while the
    // count and the ticks take q.color directly.
    theme::setStyleState(bar, "quadrant", q.key);
    box->addWidget(bar);

    auto *titleRow = new QHBoxLayout;
    auto *title = clickLabel(q.title, this);
    title->setFont(theme::font(kSt.cardTitle, scale));
    theme::setTextColor(title, palette::text);
    // The stretch gives the title all spare width and keeps the count at the right edge.
    titleRow->addWidget(title, 1);
    auto *count = new QLabel(QString::number(taskCount), this);
    count->setTextFormat(Qt::PlainText);
    count->setObjectName(QStringLiteral("today.count"));
    count->setFont(theme::font(kSt.count, scale));
    theme::setTextColor(count, q.color);
    titleRow->addWidget(count);
    box->addLayout(titleRow);

    auto *hint = clickLabel(q.hint, this);
    hint->setFont(theme::font(kSt.cardHint, scale));
    theme::setTextColor(hint, palette::textHint);
    box->addWidget(hint);
}

void QuadrantCard::buildEmpty(QVBoxLayout *box, double scale)
{
    auto *empty = new QLabel(QStringLiteral("暂无任务，点击空白处添加"), this);
    empty->setTextFormat(Qt::PlainText);
    empty->setObjectName(QStringLiteral("today.empty"));
    empty->setAlignment(Qt::AlignCenter);
    empty->setWordWrap(true);
    empty->setFont(theme::font(kSt.cardEmpty, scale));
    theme::setTextColor(empty, palette::textHint);
    // A click on this text falls through to the card, whose mouseReleaseEvent() adds a task.
    empty->setAttribute(Qt::WA_TransparentForMouseEvents);
    box->addWidget(empty, 1);
}

// Painted rows: a quadrant holds as many tasks as the user has.
void QuadrantCard::buildList(QVBoxLayout *box, const TodayScreen::Quadrant &q, const QList<Task> &tasks, double scale)
{
    _list = new SwipeListView(this);
    _list->setObjectName(QStringLiteral("today.list"));
    _model = new QuadrantRowModel(this);
    _delegate = new QuadrantRowDelegate(_list, _model, q.color, scale);
    _list->setItemDelegate(_delegate);
    _list->setModel(_model);
    _list->setFooter(new ListGap(kSt.listBottom));
    _model->setRows(quadrantRows(tasks));
    // The card answers clicks itself: the tick toggles, the rest of a row
    // opens the task, the room under the rows adds one.
    _list->viewport()->installEventFilter(this);
    box->addWidget(_list, 1);
}

QList<QuadrantRow> QuadrantCard::quadrantRows(const QList<Task> &tasks)
{
    QList<QuadrantRow> rows;
    rows.reserve(tasks.size());
    for (const Task &task : tasks) {
        QuadrantRow row;
        row.task = task;
        row.id = task.idText();
        // A task without an id gets its place as key, so that two of them in one card still
        // differ: the third row, at index 2, becomes "#2".
        row.key = row.id.isEmpty() ? QStringLiteral("#%1").arg(rows.size()) : row.id;
        row.title = task.title();
        row.ticked = task.status() == TaskStatus::completed;
        rows.append(std::move(row));
    }
    return rows;
}

// A fade over the last row while more rows lie below it.
void QuadrantCard::buildFade(double scale)
{
    // A child of the card outside its layout, so it can lie over the list instead of taking room
    // below it.
    _fade = new QLabel(QStringLiteral("▾"), this);
    _fade->setTextFormat(Qt::PlainText);
    _fade->setObjectName(QStringLiteral("today.fade"));
    _fade->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    _fade->setFont(theme::font(kSt.fade, scale));
    // Rows under the fade must still get their clicks.
    _fade->setAttribute(Qt::WA_TransparentForMouseEvents);
    theme::setRole(_fade, theme::Role::TodayFade);
    _fade->hide();
    QScrollBar *bar2 = _list->verticalScrollBar();
    QObject::connect(bar2, &QScrollBar::rangeChanged, this, [this] { _updateFade(); });
    QObject::connect(bar2, &QScrollBar::valueChanged, this, [this] { _updateFade(); });
    // The list has no final size while the constructor runs, so the first check waits for the
    // event loop. With this as context, the call is dropped if the card is gone by then.
    QTimer::singleShot(0, this, [this] { _updateFade(); });
}

void QuadrantCard::clickedAt(const QPoint &pos)
{
    const QModelIndex index = _list->indexAt(pos);
    // No row at this point means the room under the rows.
    if (!index.isValid() || index.row() >= _model->rowCount()) {
        if (_onAdd)
            _onAdd();
        return;
    }
    // A copy, so that id and task stay valid whatever the callback does to the rows.
    const QuadrantRow row = _model->rowAt(index.row());
    if (QuadrantRowDelegate::tickRect(_list->rowRect(index)).contains(pos)) {
        if (_onToggle)
            _onToggle(row.id);
    } else if (_onOpen) {
        _onOpen(row.task);
    }
}

void QuadrantCard::placeFade()
{
    if (!_fade || !_list)
        return;
    const QRect area = _list->geometry();
    const int height = st::todayScreen.fadeHeight;
    // QRect::bottom() is top + height - 1. A list at top 100 with height 200 has bottom 299; a
    // fade of 24 then starts at 299 - 23 = 276 and ends on the list's last line.
    _fade->setGeometry(area.left(), area.bottom() - (height - 1), area.width(), height);
    _fade->raise();
}

void QuadrantCard::_updateFade()
{
    if (!_list || !_fade)
        return;
    const QScrollBar *bar = _list->verticalScrollBar();
    // One step of slack at the end: with a maximum of 50 the fade shows up to value 48 and goes at
    // 49. A maximum of 1 or less counts as nothing to scroll.
    const bool wanted = bar->maximum() > 1 && bar->value() < bar->maximum() - 1;
    // Runs on each scroll step, so it stops here unless the fade has to appear or go.
    if (wanted == _showFade)
        return;
    _showFade = wanted;
    placeFade();
    _fade->setVisible(wanted);
}
