/*
 * Lays out the repetition controls of the task form and keeps them in step with a TaskRepeatState
 * that it holds by reference and that must outlive the widget. refresh() carries values from the
 * state to the controls. The chosen type goes back as soon as it is picked, but the typed interval
 * goes back only through saveInterval(), so that has to run before the state is read for a save. A
 * changed lunar choice starts a numbered request whose reply fills the preview.
 */
#include "screens/tasks/task_repeat_settings.h"

#include "models/lunar_conversion.h"
#include "platform/platform.h"
#include "providers/task_provider.h"
#include "screens/tasks/task_form_styles.h"
#include "screens/tasks/task_memorial_date_inputs.h"
#include "screens/tasks/task_repeat_state.h"
#include "services/request_scope.h"
#include "utils/detached_task.h"
#include "widgets/option_sheet.h"
#include "widgets/select_field.h"
#include "widgets/text_label.h"
#include "widgets/theme/theme.h"

#include <QDate>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>
#include <QtDebug>

namespace {

const theme::TaskRepeatSettingsStyle &kSt = st::taskRepeatSettings;

}  // namespace

TaskRepeatSettings::TaskRepeatSettings(TaskRepeatState &state, TaskProvider &tasks, QWidget *parent)
    : QWidget(parent), _state(state), _tasks(tasks)
{
    using namespace theme;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(metrics::space12);

    _repeat = new SelectField(QStringLiteral("重复"), this);
    _repeat->setObjectName(QStringLiteral("repeatField"));
    column->addWidget(_repeat);

    // One row serves both days and months; refresh() sets its two texts and shows or hides it.
    _intervalRow = new QWidget(this);
    auto *intervalColumn = new QVBoxLayout(_intervalRow);
    intervalColumn->setContentsMargins(0, 0, 0, 0);
    intervalColumn->setSpacing(metrics::space4);
    _intervalCaption = wordWrapped(textLabel(QString(), kSt.note, _intervalRow));
    intervalColumn->addWidget(_intervalCaption);
    auto *intervalLine = new QHBoxLayout;
    intervalLine->setSpacing(metrics::space8);
    _interval = new QLineEdit(_intervalRow);
    _interval->setObjectName(QStringLiteral("intervalEdit"));
    // The hint only suggests a keyboard and rejects no text, so whatever is typed has to pass
    // through parseInterval().
    _interval->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    _interval->setMaximumWidth(kSt.intervalWidth);
    intervalLine->addWidget(_interval);
    _intervalUnit = wordWrapped(textLabel(QString(), kSt.note, _intervalRow));
    intervalLine->addWidget(_intervalUnit, 1);
    intervalColumn->addLayout(intervalLine);
    intervalColumn->addWidget(wordWrapped(
        textLabel(QStringLiteral("任务在起止日期范围内重复，完成后自动生成下一次"), kSt.note, _intervalRow)));
    column->addWidget(_intervalRow);

    _memorialBox = new QWidget(this);
    auto *memorialColumn = new QVBoxLayout(_memorialBox);
    memorialColumn->setContentsMargins(0, 0, 0, 0);
    memorialColumn->setSpacing(metrics::space8);
    auto *heading = new QLabel(QStringLiteral("纪念日日期"), _memorialBox);
    heading->setTextFormat(Qt::PlainText);
    heading->setFont(theme::font(kSt.heading));
    memorialColumn->addWidget(heading);
    _memorial = new TaskMemorialDateInputs(_state, _memorialBox);
    memorialColumn->addWidget(_memorial);
    memorialColumn->addWidget(
        wordWrapped(textLabel(QStringLiteral("纪念日无截止日期，每年自动提醒"), kSt.note, _memorialBox)));
    column->addWidget(_memorialBox);

    connect(_repeat, &QAbstractButton::clicked, this,
            [this] { startDetached([this] { return _pickRepeatType(); }, QStringLiteral("repeat type")); });
    connect(_memorial, &TaskMemorialDateInputs::changed, this, &TaskRepeatSettings::changed);
    connect(_memorial, &TaskMemorialDateInputs::lunarChoiceChanged, this, &TaskRepeatSettings::fetchLunarPreview);
    // Runs last because refresh() touches every control made above.
    refresh();
}

void TaskRepeatSettings::refresh()
{
    _repeat->setValue(_state.repeatLabel());
    const bool daily = _state.repeatType == QLatin1String("daily");
    const bool monthly = _state.repeatType == QLatin1String("monthly");
    _intervalRow->setVisible(daily || monthly);
    _intervalCaption->setText(daily ? QStringLiteral("每几天") : QStringLiteral("每几月"));
    _intervalUnit->setText(daily ? QStringLiteral("天循环一次") : QStringLiteral("月循环一次"));
    // The text is replaced only when it is empty or stands for another number, so that a refresh
    // does not disturb what the user typed: with 3 in the state, "03" stays and "5" becomes "3".
    if (_interval->text().trimmed().isEmpty()
        || TaskRepeatState::parseInterval(_interval->text()) != _state.repeatInterval)
        _interval->setText(QString::number(_state.repeatInterval));
    _memorialBox->setVisible(_state.isMemorial());
    _memorial->refresh();
}

// Nothing in this class copies the interval while it is typed. Empty, non-numeric, zero or
// negative text is stored as 1, and the field itself is left as it is.
void TaskRepeatSettings::saveInterval()
{
    _state.repeatInterval = TaskRepeatState::parseInterval(_interval->text());
}

QCoro::Task<void> TaskRepeatSettings::_pickRepeatType()
{
    // The form can be closed while the sheet is open, so the pointer is tested before any member
    // is used again.
    QPointer<TaskRepeatSettings> self(this);
    const QList<TypeOption> choices{{QStringLiteral("none"), QStringLiteral("不重复")},
                                    {QStringLiteral("daily"), QStringLiteral("每 N 日")},
                                    {QStringLiteral("monthly"), QStringLiteral("每 N 月")},
                                    {QStringLiteral("memorial"), QStringLiteral("纪念日（每年）")}};
    const std::optional<QString> picked =
        co_await OptionSheet::pick(this, QStringLiteral("重复"), choices, _state.repeatType);
    if (!self || !picked)
        co_return;
    // The interval typed so far belongs to the state whatever type follows.
    saveInterval();
    // The interval is in the state by now, which refresh() relies on: it rewrites a field that
    // differs from the state, so a typed 5 over a stored 2 would otherwise fall back to 2.
    _state.repeatType = *picked;
    refresh();
    Q_EMIT changed();
}

void TaskRepeatSettings::fetchLunarPreview()
{
    // Each request carries its own number. If request 2 goes out while 1 is still waiting, the
    // reply to 1 finds _previewSequence at 2 and is dropped, whichever reply comes first.
    const quint64 sequence = ++_previewSequence;
    startDetached([this, sequence] { return _fetchLunarPreview(sequence); }, QStringLiteral("lunar preview"));
}

QCoro::Task<void> TaskRepeatSettings::_fetchLunarPreview(quint64 sequence)
{
    QPointer<TaskRepeatSettings> self(this);
    const int year = Platform::clock().now().date().year();
    std::optional<LunarConversion> conversion;
    try {
        auto read =
            RequestScope::call(this, [&] { return _tasks.lunarToSolar(year, _state.lunarMonth, _state.lunarDay); });
        conversion = co_await std::move(read);
    } catch (const std::exception &e) {
        // Nothing is told: a changed choice already shows the hint.
        qInfo().noquote() << QStringLiteral("TaskRepeatSettings: lunar preview failed: ") + QString::fromUtf8(e.what());
        // The state keeps the preview it had, and no member is touched, so this path needs no test
        // of self.
        co_return;
    }
    // A reply to an earlier choice is stale once a newer request went out.
    if (!self || sequence != _previewSequence || !conversion)
        co_return;
    // changed() is not emitted: the preview is for display only and alters nothing that is saved.
    _state.lunarSolarPreview = conversion->solarDate();
    _memorial->refresh();
}
