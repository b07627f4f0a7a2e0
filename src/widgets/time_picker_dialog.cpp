/*
 * Lets the user enter an hour and a minute in a dialog and returns them through a coroutine.
 * showTimePicker creates the dialog, waits for AppDialog::run and takes the time from the fields
 * while the accepted signal is being delivered. The fields bound their own values, so
 * selectedTime() combines an hour from 0 to 23 with a minute from 0 to 59.
 */
#include "widgets/time_picker_dialog.h"

#include "widgets/text_label.h"
#include "widgets/theme/style_roles.h"
#include "widgets/theme/theme.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TimeDigitField::TimeDigitField(int maximum, QWidget *parent) : QSpinBox(parent)
{
    const theme::TimePickerStyle &style = st::timePicker;
    setRange(0, maximum);
    // Stepping up from the maximum gives 0 and down from 0 gives the maximum. The two fields are
    // not connected: minutes going from 59 to 0 leave the hour alone.
    setWrapping(true);
    setButtonSymbols(QAbstractSpinBox::NoButtons);
    setAlignment(Qt::AlignCenter);
    setFixedSize(style.field);
    setFont(theme::font(style.digits));
    setAccelerated(true);
    theme::setRole(this, theme::Role::TimeDigit);
    // Gives the state a value before the first focus change. The polish it triggers also picks up
    // the role set just above.
    theme::setStyleState(this, "focused", false);
}

QString TimeDigitField::textFromValue(int value) const
{
    // Pads to two digits in base 10: 7 is shown as "07".
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

void TimeDigitField::focusInEvent(QFocusEvent *event)
{
    QSpinBox::focusInEvent(event);
    theme::setStyleState(this, "focused", true);
    // With the whole number selected, the next typed digit replaces the old value instead of being
    // added to it.
    selectAll();
}

void TimeDigitField::focusOutEvent(QFocusEvent *event)
{
    QSpinBox::focusOutEvent(event);
    theme::setStyleState(this, "focused", false);
}

TimePickerDialog::TimePickerDialog(QWidget *context, QTime initial)
    : AppDialog(context, QStringLiteral("选择时间"), st::timePicker.dialog)
{
    const theme::TimePickerStyle &style = st::timePicker;
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(theme::metrics::space4);
    grid->setVerticalSpacing(style.captionGap);
    _hour = new TimeDigitField(23, panel());
    _hour->setAccessibleName(QStringLiteral("小时"));
    _minute = new TimeDigitField(59, panel());
    _minute->setAccessibleName(QStringLiteral("分钟"));
    QLabel *separator = textLabel(QStringLiteral(":"), style.separator, panel());
    QLabel *hours = textLabel(QStringLiteral("小时"), style.caption, panel());
    QLabel *minutes = textLabel(QStringLiteral("分钟"), style.caption, panel());
    for (QLabel *label : {separator, hours, minutes})
        label->setAlignment(Qt::AlignCenter);
    // Row 0 holds hour, colon and minute, row 1 the captions under the two fields; the cell under
    // the colon stays empty.
    grid->addWidget(_hour, 0, 0);
    grid->addWidget(separator, 0, 1);
    grid->addWidget(_minute, 0, 2);
    grid->addWidget(hours, 1, 0);
    grid->addWidget(minutes, 1, 2);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addLayout(grid);
    row->addStretch(1);
    body()->addLayout(row);

    _cancel = addAction(QStringLiteral("取消"));
    _confirm = addAction(QStringLiteral("确定"));
    connect(_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(_confirm, &QPushButton::clicked, this, &QDialog::accept);
    setPrimaryAction(_confirm);
    setSelectedTime(initial.isValid() ? initial : QTime(0, 0));
    _hour->setFocus();
}

QTime TimePickerDialog::selectedTime() const
{
    return QTime(_hour->value(), _minute->value());
}

// Seconds are dropped: 14:35:50 reads back as 14:35:00. An invalid time has -1 for both parts,
// which the fields' range raises to 0.
void TimePickerDialog::setSelectedTime(QTime time)
{
    _hour->setValue(time.hour());
    _minute->setValue(time.minute());
}

QCoro::Task<std::optional<QTime>> showTimePicker(QWidget *context, QTime initial)
{
    auto *dialog = new TimePickerDialog(context, initial);
    QTime chosen;
    // The lambda writes to a local of the suspended coroutine, so it must run before the await
    // ends. interpretText() first turns text still being edited into a value. Nothing after the
    // await touches the dialog.
    QObject::connect(dialog, &QDialog::accepted, dialog, [dialog, &chosen] {
        dialog->hourField()->interpretText();
        dialog->minuteField()->interpretText();
        chosen = dialog->selectedTime();
    });
    const int code = co_await AppDialog::run(dialog);
    // chosen starts as an invalid QTime and stays so unless accepted was emitted.
    if (code != QDialog::Accepted || !chosen.isValid())
        co_return std::nullopt;
    co_return chosen;
}
