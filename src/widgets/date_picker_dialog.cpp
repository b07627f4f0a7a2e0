/*
 * Lets the user pick a date within a range from a month grid, with a year list on a second page
 * for longer jumps. The grid owns the selected date and the month on show; the dialog reads both
 * back and keeps no copy. A click or arrow key in the grid changes the selection and emits
 * picked(), on which the dialog turns to another month if needed and calls refresh() to bring the
 * headline, month label, arrows and year buttons into line. showDatePicker() runs the dialog and
 * gives the date, or nothing when it wasn't accepted.
 */
#include "widgets/date_picker_dialog.h"

#include "platform/platform.h"
#include "widgets/divider.h"
#include "widgets/scroll_column.h"
#include "widgets/theme/icons.h"
#include "widgets/theme/style_roles.h"
#include "widgets/theme/theme.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Monday first, in the order of QDate::dayOfWeek(), which counts from 1; the grid's columns follow
// the same order.
const QString kWeekdays[] = {QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三"), QStringLiteral("四"),
                             QStringLiteral("五"), QStringLiteral("六"), QStringLiteral("日")};

QDate monthStart(QDate d)
{
    return QDate(d.year(), d.month(), 1);
}

}  // namespace

QString zhDateHeadline(QDate date)
{
    // The date must be valid, as dayOfWeek() is 0 for an invalid one and the index would be -1. 1
    // May 2024, a Wednesday, has index 2 and reads "5月1日 周三".
    return QStringLiteral("%1月%2日 周%3").arg(date.month()).arg(date.day()).arg(kWeekdays[date.dayOfWeek() - 1]);
}

// Month grid

CalendarGrid::CalendarGrid(QDate first, QDate last, QWidget *parent, const theme::DatePickerStyle &st)
    : QWidget(parent), _st(st), _first(first), _last(last)
{
    // Without tracking, move events come only while a button is held, and the hover disc would not
    // follow the mouse.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setFont(theme::font(st.day));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

int CalendarGrid::headerHeight() const
{
    return _st.cell;
}

QSize CalendarGrid::sizeHint() const
{
    // Six rows hold the longest case: a 31-day month that starts on a Sunday has 6 empty cells
    // before it, 37 in all, which is more than five rows of 7.
    return QSize(7 * _st.cell, headerHeight() + 6 * _st.cell);
}

void CalendarGrid::showMonth(int year, int month)
{
    _year = year;
    _month = month;
    // The cell under the mouse now stands for another date, so the old hover no longer holds.
    _hovered = {};
    update();
}

void CalendarGrid::setSelected(QDate date)
{
    _selected = date;
    update();
}

QRect CalendarGrid::dayRect(QDate date) const
{
    if (!date.isValid() || date.year() != _year || date.month() != _month)
        return {};
    // Empty cells before the 1st. May 2024 starts on a Wednesday, so lead is 2; the 15th gets
    // index 16, which is column 2 of the third week row.
    const int lead = QDate(_year, _month, 1).dayOfWeek() - 1;
    const int index = lead + date.day() - 1;
    return QRect((index % 7) * _st.cell, headerHeight() + (index / 7) * _st.cell, _st.cell, _st.cell);
}

QDate CalendarGrid::dateAt(QPoint pos) const
{
    // Integer division rounds towards zero, so a point just left of the grid would otherwise count
    // as column 0, and one past the seventh column would wrap into the next week.
    if (pos.y() < headerHeight() || pos.x() < 0 || pos.x() >= 7 * _st.cell)
        return {};
    const int index = ((pos.y() - headerHeight()) / _st.cell) * 7 + pos.x() / _st.cell;
    const QDate start(_year, _month, 1);
    // The inverse of dayRect(): in May 2024 index 16 gives 16 - 2 + 1 = 15. Cells before the 1st
    // or after the month's end fall outside 1 to daysInMonth() and give an invalid date.
    const int day = index - (start.dayOfWeek() - 1) + 1;
    if (day < 1 || day > start.daysInMonth())
        return {};
    return QDate(_year, _month, day);
}

void CalendarGrid::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(theme::font(_st.weekday));
    p.setPen(_st.weekday.color.color());
    for (int i = 0; i < 7; ++i)
        p.drawText(QRect(i * _st.cell, 0, _st.cell, headerHeight()), Qt::AlignCenter, kWeekdays[i]);

    const QDate today = Platform::clock().now().date();
    const QFont dayFont = theme::font(_st.day);
    const QDate start(_year, _month, 1);
    for (int day = 1; day <= start.daysInMonth(); ++day) {
        const QDate date(_year, _month, day);
        const QRect cell = dayRect(date);
        const qreal inset = (_st.cell - _st.disc) / 2.0;
        const QRectF disc = QRectF(cell).adjusted(inset, inset, -inset, -inset);
        const bool enabled = date >= _first && date <= _last;
        const bool selected = date == _selected;
        QColor ink = _st.day.color.color();
        p.setPen(Qt::NoPen);
        if (selected) {
            p.setBrush(_st.selectedFill.color());
            p.drawEllipse(disc);
            ink = _st.selectedText.color();
        } else {
            if (enabled && date == _hovered) {
                p.setBrush(_st.hover.withOpacity(_st.hoverOpacity));
                p.drawEllipse(disc);
            }
            if (date == today) {
                p.setPen(QPen(_st.today.color(), 1));
                p.setBrush(Qt::NoBrush);
                // Half a pixel inwards keeps the 1 px circle within the disc's bounds.
                p.drawEllipse(disc.adjusted(0.5, 0.5, -0.5, -0.5));
                ink = _st.today.color();
            }
        }
        // Applied after the ink is chosen, so today and the selected day fade as well when they
        // lie outside the range.
        if (!enabled)
            ink.setAlphaF(ink.alphaF() * _st.disabledOpacity);
        QFont f = dayFont;
        if (selected || date == today)
            f.setWeight(QFont::Medium);
        p.setFont(f);
        p.setPen(ink);
        p.drawText(cell, Qt::AlignCenter, QString::number(day));
    }
    if (theme::hasKeyboardFocus(this) && _selected.isValid()) {
        const QRect cell = dayRect(_selected);
        if (!cell.isEmpty()) {
            p.setPen(QPen(_st.today.withOpacity(_st.focusRingOpacity), _st.focusRing));
            p.setBrush(Qt::NoBrush);
            // A smaller inset makes a larger circle: the path runs one ring width outside the
            // disc, and as the pen straddles it, half a ring width stays clear between the two.
            const qreal inset = (_st.cell - _st.disc) / 2.0 - _st.focusRing;
            p.drawEllipse(QRectF(cell).adjusted(inset, inset, -inset, -inset));
        }
    }
}

void CalendarGrid::mouseMoveEvent(QMouseEvent *event)
{
    const QDate d = dateAt(event->position().toPoint());
    if (d != _hovered) {
        _hovered = d;
        setCursor(d.isValid() && d >= _first && d <= _last ? Qt::PointingHandCursor : Qt::ArrowCursor);
        update();
    }
}

void CalendarGrid::leaveEvent(QEvent *)
{
    _hovered = {};
    update();
}

void CalendarGrid::mouseReleaseEvent(QMouseEvent *event)
{
    // The date under the mouse at release counts, wherever the press was. Clicking the selected
    // date emits picked() again, unlike an arrow key that changes nothing.
    if (event->button() != Qt::LeftButton)
        return;
    const QDate d = dateAt(event->position().toPoint());
    if (d.isValid() && d >= _first && d <= _last) {
        setSelected(d);
        Q_EMIT picked(d);
    }
}

void CalendarGrid::keyPressEvent(QKeyEvent *event)
{
    int step = 0;
    switch (event->key()) {
    case Qt::Key_Left:
        step = -1;
        break;
    case Qt::Key_Right:
        step = 1;
        break;
    case Qt::Key_Up:
        step = -7;
        break;
    case Qt::Key_Down:
        step = 7;
        break;
    default:
        // The base class ignores the key, so it goes on to the parent and the dialog can still act
        // on Enter and Escape.
        QWidget::keyPressEvent(event);
        return;
    }
    const QDate from = _selected.isValid() ? _selected : QDate(_year, _month, 1);
    // A step past the range stops at its end: with a range from 3 May, Up on 5 May aims at 28
    // April and lands on 3 May. At the end itself the date stays the same and nothing is emitted.
    const QDate to = qBound(_first, from.addDays(step), _last);
    if (to != _selected) {
        setSelected(to);
        Q_EMIT picked(to);
    }
}

// Dialog

DatePickerDialog::DatePickerDialog(QWidget *context, QDate initial, QDate first, QDate last)
    : AppDialog(context, QStringLiteral("选择日期"), st::datePicker.dialog),
      _st(st::datePicker),
      _first(first),
      _last(last)
{
    // The range comes first because the pages are built from it. showMonth() comes after
    // everything is built, as its refresh() touches all the controls, and after setSelected(), as
    // the headline needs a valid date.
    initial = settleRange(initial);
    buildHeadline();
    body()->addLayout(buildMonthRow());
    buildPages();
    buildActions();
    connectControls();
    _grid->setSelected(initial);
    showMonth(initial.year(), initial.month());
    _grid->setFocus();
}

// Fills in open ends, puts the range in order and returns a start date inside it, today if none
// was given. The grid's and the dialog's comparisons and qBound() calls rely on both ends being
// valid and in order.
QDate DatePickerDialog::settleRange(QDate initial)
{
    if (!_first.isValid())
        _first = QDate(1900, 1, 1);
    if (!_last.isValid())
        _last = QDate(2200, 12, 31);
    if (_last < _first)
        std::swap(_first, _last);
    if (!initial.isValid())
        initial = Platform::clock().now().date();
    return qBound(_first, initial, _last);
}

void DatePickerDialog::buildHeadline()
{
    _headline = new QLabel(panel());
    _headline->setTextFormat(Qt::PlainText);
    _headline->setObjectName(QStringLiteral("dateHeadline"));
    _headline->setFont(theme::font(_st.headline));
    theme::setTextColor(_headline, _st.headline.color);
    body()->addWidget(_headline);
    body()->addSpacing(_st.headlineGap);
    body()->addWidget(new Divider(panel(), _st.divider));
    body()->addSpacing(theme::metrics::space8);
}

QHBoxLayout *DatePickerDialog::buildMonthRow()
{
    // Made without a parent; the addLayout() call in the constructor takes it over.
    auto *nav = new QHBoxLayout;
    nav->setSpacing(0);
    _monthButton = new QToolButton(panel());
    _monthButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    _monthButton->setLayoutDirection(Qt::RightToLeft);  // the arrow after the text
    _monthButton->setIcon(icons::icon(icons::Icon::ArrowDropDown, _st.monthLabel.color));
    _monthButton->setIconSize(QSize(_st.monthIconSize, _st.monthIconSize));
    _monthButton->setFont(theme::font(_st.monthLabel));
    theme::setTextColor(_monthButton, _st.monthLabel.color);
    _monthButton->setCursor(Qt::PointingHandCursor);
    theme::setRole(_monthButton, theme::Role::DatePickerMonth);
    nav->addWidget(_monthButton);
    nav->addStretch(1);
    _previous = new QToolButton(panel());
    _previous->setIcon(icons::icon(icons::Icon::ChevronLeft, palette::textSecondary));
    _previous->setToolTip(QStringLiteral("上个月"));
    _next = new QToolButton(panel());
    _next->setIcon(icons::icon(icons::Icon::ChevronRight, palette::textSecondary));
    _next->setToolTip(QStringLiteral("下个月"));
    for (QToolButton *b : {_previous, _next}) {
        b->setProperty("variant", QStringLiteral("icon"));
        b->setIconSize(QSize(theme::metrics::iconSize, theme::metrics::iconSize));
        b->setCursor(Qt::PointingHandCursor);
        b->setFixedSize(theme::metrics::iconButton, theme::metrics::iconButton);
        b->setAutoRaise(true);
        nav->addWidget(b);
    }
    return nav;
}

// The month grid and, behind it, the year list, one page each.
void DatePickerDialog::buildPages()
{
    _pages = new QStackedWidget(panel());
    _grid = new CalendarGrid(_first, _last, _pages, _st);
    auto *gridBox = new QWidget(_pages);
    auto *gridLayout = new QHBoxLayout(gridBox);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->addWidget(_grid, 0, Qt::AlignHCenter | Qt::AlignTop);
    // The order of the pages matters: isShowingYears() and setShowingYears() take index 0 for the
    // grid and 1 for the years.
    _pages->addWidget(gridBox);
    _pages->addWidget(buildYearList());
    // Both pages get the grid's height, so switching doesn't resize the dialog and a longer year
    // list scrolls.
    _pages->setFixedHeight(_grid->sizeHint().height());
    body()->addWidget(_pages);
}

QScrollArea *DatePickerDialog::buildYearList()
{
    // The dialog's white shows through.
    _yearScroll = new ScrollColumn(nullptr, ScrollColumn::NoHorizontalBar | ScrollColumn::ClearContent, _pages);
    auto *yearBox = new QWidget;
    auto *years = new QGridLayout(yearBox);
    years->setContentsMargins(0, 0, 0, 0);
    years->setHorizontalSpacing(theme::metrics::space8);
    years->setVerticalSpacing(theme::metrics::space8);
    for (int y = _first.year(); y <= _last.year(); ++y) {
        auto *button = new QPushButton(QString::number(y), yearBox);
        // Push buttons in a QDialog are auto-default, so a focused year would otherwise take Enter
        // from the dialog's default button.
        button->setAutoDefault(false);
        button->setFixedSize(_st.yearCellWidth, _st.yearCellHeight);
        button->setCursor(Qt::PointingHandCursor);
        button->setFont(theme::font(_st.day));
        connect(button, &QPushButton::clicked, this, [this, y] { chooseYear(y); });
        // The offset from the first year gives the cell, three to a row: with 2020 first, 2024 has
        // i = 4 and stands in row 1, column 1. yearButton() and refresh() use the same offset as
        // the index into _years.
        const int i = y - _first.year();
        years->addWidget(button, i / 3, i % 3, Qt::AlignCenter);
        _years << button;
    }
    // rowCount() is the index of the row after the last, whose stretch takes the spare height and
    // keeps a short list at the top.
    years->setRowStretch(years->rowCount(), 1);
    _yearScroll->setWidget(yearBox);
    return _yearScroll;
}

void DatePickerDialog::buildActions()
{
    _cancel = addAction(QStringLiteral("取消"));
    _confirm = addAction(QStringLiteral("确定"));
    connect(_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(_confirm, &QPushButton::clicked, this, &QDialog::accept);
    setPrimaryAction(_confirm);
}

void DatePickerDialog::connectControls()
{
    connect(_previous, &QToolButton::clicked, this, &DatePickerDialog::showPreviousMonth);
    connect(_next, &QToolButton::clicked, this, &DatePickerDialog::showNextMonth);
    connect(_monthButton, &QToolButton::clicked, this, [this] { setShowingYears(!isShowingYears()); });
    connect(_grid, &CalendarGrid::picked, this, [this](QDate d) {
        // An arrow key can carry the selection into a neighbouring month, and the grid draws only
        // dates of the month it shows.
        if (d.year() != _grid->year() || d.month() != _grid->month())
            showMonth(d.year(), d.month());
        refresh();
    });
}

QDate DatePickerDialog::selectedDate() const
{
    return _grid->selected();
}

QPushButton *DatePickerDialog::yearButton(int year) const
{
    const int i = year - _first.year();
    return i >= 0 && i < _years.size() ? _years.at(i) : nullptr;
}

bool DatePickerDialog::isShowingYears() const
{
    return _pages->currentIndex() == 1;
}

void DatePickerDialog::showPreviousMonth()
{
    const QDate d = QDate(_grid->year(), _grid->month(), 1).addMonths(-1);
    // Compared by month start, so a month only partly in range can be reached: with the range
    // starting on 15 March, going back from April gives 1 March, which is before the 15th but
    // still allowed.
    if (d >= monthStart(_first))
        showMonth(d.year(), d.month());
}

void DatePickerDialog::showNextMonth()
{
    const QDate d = QDate(_grid->year(), _grid->month(), 1).addMonths(1);
    // A month has days in range as soon as its 1st is not after the last date, so no month start
    // is needed here.
    if (d <= _last)
        showMonth(d.year(), d.month());
}

void DatePickerDialog::setShowingYears(bool years)
{
    _pages->setCurrentIndex(years ? 1 : 0);
    if (years) {
        if (QPushButton *current = yearButton(_grid->year())) {
            QPointer<QPushButton> target(current);
            // Put off to the next turn of the event loop, so that the page just switched to can be
            // laid out before it scrolls. The dialog as context cancels the call if it is
            // destroyed first, and the QPointer covers the button.
            QTimer::singleShot(0, this, [this, target] {
                if (target)
                    _yearScroll->ensureWidgetVisible(target, 0, _yearScroll->viewport()->height() / 2);
            });
        }
    }
    refresh();
}

void DatePickerDialog::chooseYear(int year)
{
    // Keep the month where the range allows it.
    QDate d = QDate(year, _grid->month(), 1);
    // With a range from 15 March 2020 to 10 October 2025, choosing 2020 while January shows gives
    // March 2020, and choosing 2025 while December shows gives October 2025.
    if (d < monthStart(_first))
        d = monthStart(_first);
    if (d > _last)
        d = monthStart(_last);
    // Only the month on show changes; the selected date and the headline stay until a day is
    // picked.
    showMonth(d.year(), d.month());
    setShowingYears(false);
}

void DatePickerDialog::showMonth(int year, int month)
{
    _grid->showMonth(year, month);
    refresh();
}

// Derives every control from the grid and the current page, so it must run after a change to the
// selection, the month or the page. Running it twice does no harm.
void DatePickerDialog::refresh()
{
    _headline->setText(zhDateHeadline(_grid->selected()));
    _monthButton->setText(QStringLiteral("%1年%2月").arg(_grid->year()).arg(_grid->month()));
    const QDate shown(_grid->year(), _grid->month(), 1);
    const bool years = isShowingYears();
    _previous->setVisible(!years);
    _next->setVisible(!years);
    // The same limits as in showPreviousMonth() and showNextMonth(), so an arrow is enabled just
    // when it would turn the page.
    _previous->setEnabled(shown.addMonths(-1) >= monthStart(_first));
    _next->setEnabled(shown.addMonths(1) <= _last);
    for (int i = 0; i < _years.size(); ++i)
        theme::setButtonVariant(_years.at(i),
                                _first.year() + i == _grid->year() ? theme::ButtonVariant::Filled
                                                                   : theme::ButtonVariant::Text);
}

QCoro::Task<std::optional<QDate>> showDatePicker(QWidget *context, QDate initial, QDate first, QDate last)
{
    auto *dialog = new DatePickerDialog(context, initial, first, last);
    // Read the date before run() hands the dialog to deleteLater.
    QDate chosen;
    // `chosen` lives in the coroutine's frame, which stays in place while the co_await below is
    // suspended, so the reference holds when accepted() arrives.
    QObject::connect(dialog, &QDialog::accepted, dialog, [dialog, &chosen] { chosen = dialog->selectedDate(); });
    const int code = co_await AppDialog::run(dialog);
    if (code != QDialog::Accepted || !chosen.isValid())
        co_return std::nullopt;
    co_return chosen;
}
