/*
 * Runs a countdown that alternates between focus and break phases and shows it in a sheet of
 * labels, buttons and a ring. The phase, the seconds left, the running flag and the count are the
 * whole state. Button clicks and timer ticks change that state and then call refresh, which
 * rewrites the display from it. A tick that reaches zero goes through onPhaseEnd, which switches
 * phase, pauses and announces the change. Closing is merely requested by signal; the host closes
 * the dialog and calls stop.
 */
#include "screens/today/pomodoro_sheet.h"

#include "screens/today/pomodoro_ring.h"
#include "screens/today/pomodoro_styles.h"
#include "utils/colors/palette.h"
#include "widgets/icon_view.h"
#include "widgets/snack_bar.h"
#include "widgets/text_label.h"
#include "widgets/theme/icons.h"
#include "widgets/theme/style_roles.h"
#include "widgets/theme/theme.h"
#include "widgets/toast_host.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const theme::PomodoroSheetStyle &kSt = st::pomodoroSheet;

const QString kFocusDone = QStringLiteral("恭喜完成 1 个番茄钟，休息一下吧");
const QString kBreakDone = QStringLiteral("休息结束，开始新的一轮专注！");

// Returns a button without a parent; the sheet takes ownership once the layout holding it is added
// to the sheet's column. The tooltip doubles as the accessible name, since the button shows an
// icon and no text.
QPushButton *tonalIconButton(icons::Icon icon, const QString &tooltip, const char *name)
{
    auto *b = new QPushButton;
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(tooltip);
    b->setAccessibleName(tooltip);
    b->setIcon(icons::icon(icon, palette::primary));
    b->setIconSize(QSize(theme::metrics::iconSize, theme::metrics::iconSize));
    b->setFixedSize(kSt.sideButton, kSt.sideButton);
    b->setCursor(Qt::PointingHandCursor);
    theme::setRole(b, theme::Role::PomodoroSideButton);
    return b;
}

}  // namespace

PomodoroSheet::PomodoroSheet(QString taskTitle, QWidget *parent) : QWidget(parent), _taskTitle(std::move(taskTitle))
{
    setObjectName(QStringLiteral("PomodoroSheet"));
    connect(&_timer, &AppTimer::timeout, this, &PomodoroSheet::tick);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(kSt.padding);
    column->setSpacing(0);

    // Fills _headerIcon, _title and _close, which the connections and refresh below dereference.
    column->addLayout(_makeHeader());

    column->addSpacing(theme::metrics::space4);
    _task = textLabel(QStringLiteral("当前任务：") + _taskTitle, kSt.task);
    _task->setObjectName(QStringLiteral("pomodoroTask"));
    _task->setWordWrap(true);
    column->addWidget(_task);

    column->addSpacing(theme::metrics::space24);
    _ring = new PomodoroRing(this);
    column->addWidget(_ring, 0, Qt::AlignHCenter);

    column->addSpacing(theme::metrics::space16);
    _count = textLabel(QString(), kSt.count);
    _count->setObjectName(QStringLiteral("pomodoroCount"));
    column->addWidget(_count, 0, Qt::AlignHCenter);

    column->addSpacing(theme::metrics::space24);
    column->addLayout(_makeControls());

    // The connections need the buttons that _makeHeader and _makeControls create, so they come
    // after both. refresh runs last because it writes to the title, icon, count, ring and main
    // button, and the title and count labels are still empty until then.
    connect(_resetButton, &QPushButton::clicked, this, &PomodoroSheet::reset);
    connect(_main, &QPushButton::clicked, this, &PomodoroSheet::toggle);
    connect(_finish, &QPushButton::clicked, this, &PomodoroSheet::closeRequested);
    connect(_close, &QPushButton::clicked, this, &PomodoroSheet::closeRequested);
    refresh();
}

// The timer's icon, the title and the close button.
QHBoxLayout *PomodoroSheet::_makeHeader()
{
    auto *header = new QHBoxLayout;
    header->setSpacing(theme::metrics::space8);
    _headerIcon = new IconView(icons::glyph(icons::Icon::Timer), theme::metrics::iconSize, palette::primary, this);
    header->addWidget(_headerIcon);
    _title = textLabel(QString(), kSt.title);
    _title->setObjectName(QStringLiteral("pomodoroTitle"));
    header->addWidget(_title, 1);
    _close = new QPushButton(this);
    _close->setObjectName(QStringLiteral("pomodoroClose"));
    _close->setIcon(icons::icon(icons::Icon::Close, palette::textSecondary));
    _close->setIconSize(QSize(theme::metrics::iconSize, theme::metrics::iconSize));
    _close->setToolTip(QStringLiteral("关闭"));
    theme::setButtonVariant(_close, theme::ButtonVariant::Icon);
    header->addWidget(_close);
    return header;
}

// 重置, 开始 / 暂停 and 结束本轮, centred.
QHBoxLayout *PomodoroSheet::_makeControls()
{
    auto *controls = new QHBoxLayout;
    controls->setSpacing(theme::metrics::space16);
    controls->addStretch(1);
    _resetButton = tonalIconButton(icons::Icon::Refresh, QStringLiteral("重置"), "pomodoroReset");
    controls->addWidget(_resetButton);
    _main = new QPushButton(this);
    _main->setObjectName(QStringLiteral("pomodoroMain"));
    _main->setFixedSize(kSt.mainWidth, kSt.mainHeight);
    _main->setCursor(Qt::PointingHandCursor);
    theme::setRole(_main, theme::Role::PomodoroMainButton);
    _main->setFont(theme::font(kSt.mainLabel));
    controls->addWidget(_main);
    _finish = tonalIconButton(icons::Icon::Flag, QStringLiteral("结束本轮"), "pomodoroFinish");
    controls->addWidget(_finish);
    controls->addStretch(1);
    return controls;
}

PomodoroSheet::~PomodoroSheet()
{
    _timer.stop();
}

// Both fields are padded to two digits: 65 gives 65 / 60 = 1 and 65 % 60 = 5, so "01:05". Minutes
// aren't wrapped into hours.
QString PomodoroSheet::fmt(int seconds)
{
    return QStringLiteral("%1:%2")
        .arg(seconds / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// The total has to match the phase that _remainingSeconds counts down, so both change together in
// onPhaseEnd and reset. With 1200 of 1500 seconds left the result is 300 / 1500 = 0.2; the cast
// keeps the division from truncating to 0.
double PomodoroSheet::progress() const
{
    const int total = _isBreak ? breakSeconds : focusSeconds;
    return double(total - _remainingSeconds) / total;
}

QColor PomodoroSheet::phaseColor() const
{
    return _isBreak ? palette::success.color() : palette::primary.color();
}

QString PomodoroSheet::ringTime() const
{
    return _ring->time();
}

QString PomodoroSheet::ringCaption() const
{
    return _ring->caption();
}

double PomodoroSheet::ringProgress() const
{
    return _ring->progress();
}

QColor PomodoroSheet::ringColor() const
{
    return _ring->color();
}

// Pausing leaves the phase and the seconds left as they are, so the next start goes on from there.
// The flag and the timer change together, because refresh takes the main button's label from the
// flag.
void PomodoroSheet::toggle()
{
    _running = !_running;
    if (_running) {
        _timer.start(tickIntervalMs);
    } else {
        _timer.stop();
    }
    refresh();
}

// The step from 1 to 0 goes straight to onPhaseEnd, which loads the next phase before it
// refreshes. The ring therefore goes from 00:01 to the next phase's full time, without showing
// 00:00.
void PomodoroSheet::tick()
{
    if (_remainingSeconds > 0)
        --_remainingSeconds;
    if (_remainingSeconds == 0)
        onPhaseEnd();
    else
        refresh();
}

// Finishing a focus phase raises the count; finishing a break doesn't. The timer stays stopped
// until toggle is called again.
void PomodoroSheet::onPhaseEnd()
{
    _timer.stop();
    _running = false;
    QString message;
    if (_isBreak) {
        _isBreak = false;
        _remainingSeconds = focusSeconds;
        message = kBreakDone;
    } else {
        ++_completedCount;
        _isBreak = true;
        _remainingSeconds = breakSeconds;
        message = kFocusDone;
    }
    // The new phase is complete and on display before the message goes out, so a handler of
    // phaseMessage reads the new state.
    refresh();
    showPhaseMessage(message);
}

void PomodoroSheet::showPhaseMessage(const QString &text)
{
    // The signal goes out even when the sheet is hidden; the bar needs a visible sheet and a
    // ToastHost found for it.
    Q_EMIT phaseMessage(text);
    if (!isVisible())
        return;
    if (ToastHost *host = ToastHost::of(this)) {
        SnackBar bar;
        bar.message = text;
        bar.background = palette::primary.color();
        bar.floating = true;
        host->show(std::move(bar));
    }
}

// Also ends a break early, returning to 25:00 of focus.
void PomodoroSheet::reset()
{
    _timer.stop();
    _running = false;
    _isBreak = false;
    _remainingSeconds = focusSeconds;
    refresh();
}

// Unlike reset, keeps the phase and the time left.
void PomodoroSheet::stop()
{
    _timer.stop();
    _running = false;
    refresh();
}

// The one place where state reaches the widgets, so each change of phase, time, count or running
// flag has to be followed by a call. The text is set anew each time, which makes repeated calls
// harmless.
void PomodoroSheet::refresh()
{
    const QColor color = phaseColor();
    _title->setText(_isBreak ? QStringLiteral("休息时间") : QStringLiteral("专注番茄钟"));
    _headerIcon->setColor(color);
    _count->setText(QStringLiteral("本轮完成 %1 个番茄钟").arg(_completedCount));
    _ring->set(progress(), color, fmt(_remainingSeconds), _isBreak ? QStringLiteral("休息") : QStringLiteral("专注"));
    _main->setText(_running ? QStringLiteral("暂停") : QStringLiteral("开始"));
    // Exposes the phase to the style rules as a state of the button, so its look can follow the
    // phase.
    theme::setStyleState(_main, "phase", _isBreak ? QStringLiteral("break") : QStringLiteral("focus"));
}

void PomodoroSheet::paintEvent(QPaintEvent *)
{
    // White, with rounded top corners only: the sheet rises from the bottom edge.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    const QRectF r = rect();
    shape.moveTo(r.left(), r.bottom() + 1);
    const int radius = kSt.radius;
    shape.lineTo(r.left(), r.top() + radius);
    // The arc's box is twice the radius on each side, 32 px for a radius of 16. It starts at nine
    // o'clock and sweeps 90 degrees clockwise to the top edge; the right corner goes on from
    // twelve o'clock.
    shape.arcTo(QRectF(r.left(), r.top(), 2 * radius, 2 * radius), 180, -90);
    shape.lineTo(r.right() + 1 - radius, r.top());
    shape.arcTo(QRectF(r.right() + 1 - 2 * radius, r.top(), 2 * radius, 2 * radius), 90, -90);
    shape.lineTo(r.right() + 1, r.bottom() + 1);
    shape.closeSubpath();
    p.fillPath(shape, palette::surface.color());
}
