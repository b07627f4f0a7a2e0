/*
 * Edits when a task reminds, in one of two layouts over the same TaskRepeatState: a switch with a
 * time for ordinary tasks, and days ahead with a time for memorial ones. The state is held by
 * reference and must outlive the widget. Clicks open pickers as detached coroutines, which write
 * their result into the state and call refresh(); refresh() also picks the layout, so it must be
 * called whenever the kind of repetition changes elsewhere.
 */
#include "screens/tasks/task_reminder_settings.h"

#include "screens/tasks/task_form_styles.h"
#include "screens/tasks/task_repeat_state.h"
#include "utils/detached_task.h"
#include "widgets/option_sheet.h"
#include "widgets/select_field.h"
#include "widgets/theme/style_roles.h"
#include "widgets/theme/theme.h"
#include "widgets/time_picker_dialog.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace {

const theme::TaskReminderSettingsStyle &kSt = st::taskReminderSettings;

// A Material switch: a rounded track with a thumb at its end.
class ToggleSwitch : public QAbstractButton {
public:
    explicit ToggleSwitch(QWidget *parent) : QAbstractButton(parent)
    {
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setFixedSize(kSt.switchSize);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        using namespace theme;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The off state's border is 2 wide and centred on the path, so it reaches 1 beyond it; the
        // inset of 1 keeps it inside the widget.
        const QRectF track = QRectF(rect()).adjusted(kSt.trackInset, kSt.trackInset, -kSt.trackInset, -kSt.trackInset);
        const qreal r = track.height() / 2;
        if (isChecked()) {
            p.setPen(Qt::NoPen);
            p.setBrush(palette::primary.color());
        } else {
            p.setPen(QPen(palette::textSecondary.color(), kSt.trackBorder));
            p.setBrush(palette::inputFill.color());
        }
        p.drawRoundedRect(track, r, r);
        const qreal thumb = isChecked() ? kSt.thumbOn : kSt.thumbOff;
        // The thumb is centred on the rounding of its end. At 52 by 32 the track runs from 1 to 51
        // and r is 15, which puts the centre at x = 36 when on and at x = 16 when off.
        const qreal cx = isChecked() ? track.right() - r : track.left() + r;
        p.setPen(Qt::NoPen);
        p.setBrush(isChecked() ? palette::onPrimary.color() : palette::textSecondary.color());
        p.drawEllipse(QPointF(cx, track.center().y()), thumb / 2, thumb / 2);
    }
};

}  // namespace

TaskReminderSettings::TaskReminderSettings(TaskRepeatState &state, QWidget *parent) : QWidget(parent), _state(state)
{
    using namespace theme;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(metrics::space8);

    // Both layouts are built once and kept; refresh() shows one and hides the other. Each has its
    // own time in the state, so changing the kind of repetition loses neither.
    _ordinary = new QWidget(this);
    auto *ordinaryRow = new QVBoxLayout(_ordinary);
    ordinaryRow->setContentsMargins(0, 0, 0, 0);
    _reminder = new SelectField(QStringLiteral("提醒"), _ordinary);
    _reminder->setObjectName(QStringLiteral("reminderField"));
    _reminder->setLeadingIcon(icons::Icon::Schedule);
    _switch = new ToggleSwitch(_reminder);
    _switch->setObjectName(QStringLiteral("reminderSwitch"));
    _reminder->setTrailing(_switch);
    ordinaryRow->addWidget(_reminder);
    column->addWidget(_ordinary);

    _memorial = new QWidget(this);
    auto *memorialColumn = new QVBoxLayout(_memorial);
    memorialColumn->setContentsMargins(0, 0, 0, 0);
    memorialColumn->setSpacing(metrics::space8);
    auto *pair = new QHBoxLayout;
    pair->setSpacing(metrics::space12);
    _days = new SelectField(QStringLiteral("提前天数"), _memorial);
    _days->setObjectName(QStringLiteral("remindDaysField"));
    _days->setLeadingIcon(icons::Icon::Bell);
    _time = new SelectField(QStringLiteral("提醒时刻"), _memorial);
    _time->setObjectName(QStringLiteral("remindTimeField"));
    _time->setLeadingIcon(icons::Icon::Schedule);
    pair->addWidget(_days, 1);
    pair->addWidget(_time, 1);
    memorialColumn->addLayout(pair);
    auto *hint = new QLabel(QStringLiteral("如提前3天、早上9点：纪念日前3天 09:00 提醒"), _memorial);
    hint->setTextFormat(Qt::PlainText);
    hint->setWordWrap(true);
    hint->setFont(theme::font(kSt.hint));
    theme::setTextColor(hint, kSt.hint.color);
    memorialColumn->addWidget(hint);
    column->addWidget(_memorial);

    // The state takes the new value before refresh(), which sets the switch from the state and
    // would otherwise turn it back.
    connect(_switch, &QAbstractButton::toggled, this, [this](bool on) {
        _state.reminderEnabled = on;
        refresh();
    });
    // The field opens the time picker only while the reminder is on. When off it shows "不提醒", and
    // a click does nothing; the switch is the way to turn it on.
    connect(_reminder, &QAbstractButton::clicked, this, [this] {
        if (_state.reminderEnabled)
            startDetached([this] { return _pickReminderTime(false); }, QStringLiteral("reminder time"));
    });
    connect(_days, &QAbstractButton::clicked, this,
            [this] { startDetached([this] { return _pickMemorialRemindDays(); }, QStringLiteral("remind days")); });
    connect(_time, &QAbstractButton::clicked, this,
            [this] { startDetached([this] { return _pickReminderTime(true); }, QStringLiteral("remind time")); });
    refresh();
}

void TaskReminderSettings::refresh()
{
    const bool memorial = _state.isMemorial();
    _ordinary->setVisible(!memorial);
    _memorial->setVisible(memorial);
    {
        // setChecked() would emit toggled(), whose handler calls refresh() again from inside this
        // one. The block ends with the braces, so the user's own clicks still get through.
        const QSignalBlocker block(_switch);
        _switch->setChecked(_state.reminderEnabled);
    }
    // Switching off hides the time but keeps it in the state, so switching on again brings the
    // same time back.
    _reminder->setValue(_state.reminderEnabled ? _state.reminderTime : QStringLiteral("不提醒"));
    _days->setValue(TaskRepeatState::remindDaysLabel(_state.memorialRemindDays));
    _time->setValue(_state.memorialRemindTime);
}

QCoro::Task<void> TaskReminderSettings::_pickMemorialRemindDays()
{
    // The widget may be destroyed while the sheet is open; the check after the wait comes before
    // any use of the state.
    QPointer<TaskReminderSettings> self(this);
    QList<TypeOption> rows;
    // From 0 to 30 days, 31 rows in all. The value is the plain number, which also marks the
    // current choice and is parsed back below; the label comes from the same function that
    // refresh() uses, so sheet and field read alike.
    for (int i = 0; i <= 30; ++i)
        rows.append({QString::number(i), TaskRepeatState::remindDaysLabel(i)});
    const std::optional<QString> picked = co_await OptionSheet::pick(this, QStringLiteral("提前提醒天数"), rows,
                                                                     QString::number(_state.memorialRemindDays));
    if (!self || !picked)
        co_return;
    _state.memorialRemindDays = picked->toInt();
    refresh();
}

// Serves both time fields. The flag chooses the same member for the starting time and for the
// result, so the two uses must stay in step. A cancelled picker changes nothing.
QCoro::Task<void> TaskReminderSettings::_pickReminderTime(bool memorial)
{
    QPointer<TaskReminderSettings> self(this);
    const QTime initial = TaskRepeatState::parseTime(memorial ? _state.memorialRemindTime : _state.reminderTime);
    const std::optional<QTime> picked = co_await showTimePicker(this, initial);
    if (!self || !picked)
        co_return;
    (memorial ? _state.memorialRemindTime : _state.reminderTime) = TaskRepeatState::formatTime(*picked);
    refresh();
}
