/*
 * Builds the form that creates or edits a task and turns its state into the values sent to the
 * task store. The members hold a working copy: initState() fills it from the task or the defaults,
 * then buildForm() makes widgets from it. Pickers write their result into the members and redraw,
 * while the text fields are read back only when submit() runs. submit() checks the input, sends
 * either a NewTask or a TaskChanges, and emits saved() only on success.
 */
#include "screens/tasks/task_form_sheet.h"

#include "models/money_amount.h"
#include "models/task_meta.h"
#include "platform/platform.h"
#include "providers/app_stores.h"
#include "providers/auth_provider.h"
#include "providers/person_provider.h"
#include "providers/task_provider.h"
#include "screens/people/person_picker.h"
#include "screens/tasks/task_form_styles.h"
#include "screens/tasks/task_reminder_settings.h"
#include "screens/tasks/task_repeat_settings.h"
#include "services/task_values.h"
#include "utils/detached_task.h"
// orNull: the changes send a cleared field as null.
#include "utils/json/json_value.h"
#include "widgets/app_toast.h"
#include "widgets/async_submit_button.h"
#include "widgets/chip_row.h"
#include "widgets/chip_style.h"
#include "widgets/date_picker_dialog.h"
#include "widgets/option_sheet.h"
#include "widgets/scroll_column.h"
#include "widgets/select_field.h"
#include "widgets/text_form_field.h"
#include "widgets/theme/style_roles.h"
#include "widgets/theme/theme.h"
#include "widgets/type_field.h"
#include "widgets/ui_context.h"

#include <QComboBox>
#include <QDate>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

const theme::TaskFormSheetStyle &kSt = st::taskFormSheet;
// Form dates are kept as text in this one format, so printing and parsing must both use it.
const QString kDateFormat = QStringLiteral("yyyy-MM-dd");

// One choice of the quadrant field, tying what the user sees to the three values saved for it. The
// form stores only the row number.
struct Quadrant {
    QString label;
    icons::Icon icon;
    theme::ColorToken color;
    QString importance;
    QString urgency;
    QString priority;
};

const QList<Quadrant> &quadrants()
{
    // The row order must match the numbers quadrantFrom() returns: 0 is important and urgent, 1
    // only important, 2 only urgent, 3 neither.
    static const QList<Quadrant> table{
        {QStringLiteral("紧急重要"), icons::Icon::Flame, palette::quadrantUrgentImportant, QStringLiteral("important"),
         QStringLiteral("urgent"), QStringLiteral("high")},
        {QStringLiteral("重要不紧急"), icons::Icon::Schedule, palette::quadrantImportant, QStringLiteral("important"),
         QStringLiteral("not_urgent"), QStringLiteral("medium")},
        {QStringLiteral("紧急不重要"), icons::Icon::Bolt, palette::quadrantUrgent, QStringLiteral("unimportant"),
         QStringLiteral("urgent"), QStringLiteral("medium")},
        {QStringLiteral("不重要不紧急"), icons::Icon::Inbox, palette::quadrantNeither, QStringLiteral("unimportant"),
         QStringLiteral("not_urgent"), QStringLiteral("low")},
    };
    return table;
}

// Any index outside the table saves as the last row.
const Quadrant &quadrantAt(int index)
{
    return quadrants().at(index >= 0 && index < quadrants().size() ? index : quadrants().size() - 1);
}

QString today()
{
    return Platform::clock().now().date().toString(kDateFormat);
}

// A stored date or date-time as yyyy-MM-dd; today when absent or unreadable.
QString dateText(const std::optional<QDateTime> &value)
{
    return value ? value->date().toString(kDateFormat) : today();
}

// Only an empty text is replaced; spaces count as a value.
QString orFallback(const QString &text, const QString &fallback)
{
    return text.isEmpty() ? fallback : text;
}

QDateTime localMidnight(const QString &date)
{
    // startOfDay() gives the first moment of the day in local time, which is later than 00:00
    // where a clock change skips midnight. Text that does not parse gives an invalid QDateTime.
    return QDate::fromString(date, kDateFormat).startOfDay();
}

}  // namespace

TaskFormSheet::TaskFormSheet(AppStores &stores, std::optional<Task> task, std::optional<QString> importance,
                             std::optional<QString> priority, std::optional<QString> urgency, QWidget *parent)
    : QWidget(parent), _stores(stores), _task(std::move(task))
{
    // The order matters: the widgets take their first values from the members set here, and the
    // preview below needs the repeat settings that buildForm() creates.
    initState(importance, priority, urgency);
    buildForm();
    // Names can arrive or change while the form is open; redrawing the chips then replaces ids
    // shown in place of names.
    connect(&_stores.persons(), &PersonProvider::changed, this, &TaskFormSheet::_buildPersonChips);
    if (_previewOnOpen)
        _repeatSettings->fetchLunarPreview();
}

// Only the exact words count, so an unknown or empty text is treated as not important or not
// urgent. For example, "important" with "" gives 1, and two empty texts give 3.
int TaskFormSheet::quadrantFrom(const QString &importance, const QString &urgency)
{
    if (importance == QLatin1String("important") && urgency == QLatin1String("urgent"))
        return 0;
    if (importance == QLatin1String("important"))
        return 1;
    if (urgency == QLatin1String("urgent"))
        return 2;
    return 3;
}

void TaskFormSheet::initState(const std::optional<QString> &importance, const std::optional<QString> &priority,
                              const std::optional<QString> &urgency)
{
    _startDate = today();
    _endDate = today();
    // The three preset arguments matter only for a new task. Priority merely fills in a missing
    // importance or urgency: "high" alone gives row 0, "high" with urgency "not_urgent" gives row
    // 1, and no presets give row 3.
    if (!_task) {
        const bool high = priority == QStringLiteral("high");
        const QString imp = importance.value_or(high ? QStringLiteral("important") : QStringLiteral("unimportant"));
        const QString urg = urgency.value_or(high ? QStringLiteral("urgent") : QStringLiteral("not_urgent"));
        _quadrantIndex = quadrantFrom(imp, urg);
        return;
    }
    const Task &task = *_task;
    _title = task.title();
    _descriptionText = task.description();
    _status = orFallback(task.statusText(), QStringLiteral("pending"));
    _startDate = dateText(task.startDate());
    _endDate = dateText(task.endDate());
    // A stored task lacking both values opens in row 1, important but not urgent, unlike a new
    // task without presets, which opens in row 3.
    _quadrantIndex = quadrantFrom(orFallback(task.importance(), QStringLiteral("important")),
                                  orFallback(task.urgency(), QStringLiteral("not_urgent")));
    // Needs _endDate, so it comes after the dates are read. The result is kept because the preview
    // can start only once the widgets exist.
    _previewOnOpen = _repeat.loadRepeat(task, _endDate);
    _repeat.loadReminder(task);
    _budgetAmount = task.budgetAmount();
    _personId = task.personId();
    _personIds = task.personIds();
}

void TaskFormSheet::buildForm()
{
    ScrollColumn *scroll = buildScroll();
    QWidget *body = scroll->content();
    QVBoxLayout *column = scroll->column();
    // The calls run in the order in which the fields appear from top to bottom.
    buildTitleFields(body, column);
    buildQuadrantField(body, column);
    buildStatusField(body, column);
    // Dates (hidden for an anniversary).
    _buildDateSection(body);
    column->addWidget(_dates);
    buildRepeatFields(body, column);
    buildPeopleSection(body, column);
    buildSaveButton(body, column);
    // Comes last because it writes to the date fields and to the repeat and reminder settings,
    // which must all exist by now.
    refreshSections();
}

ScrollColumn *TaskFormSheet::buildScroll()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new ScrollColumn(ScrollColumn::Narrowed, this, st::formScrollColumn);
    scroll->setObjectName(QStringLiteral("taskFormScroll"));
    outer->addWidget(scroll);
    return scroll;
}

QLabel *TaskFormSheet::heading(const QString &text, QWidget *body)
{
    auto *label = new QLabel(text, body);
    label->setTextFormat(Qt::PlainText);
    label->setFont(theme::font(kSt.heading));
    // Remembered so that applyScale() can set the font again; a heading made without this method
    // would keep its unscaled size.
    _headings << label;
    return label;
}

// The title, and the description of up to three lines.
void TaskFormSheet::buildTitleFields(QWidget *body, QVBoxLayout *column)
{
    // Checked only when 保存 is pressed; spaces alone pass.
    _titleField = new TextFormField(QStringLiteral("标题"), icons::Icon::Edit, body);
    _titleField->setObjectName(QStringLiteral("titleField"));
    _titleField->setText(_title);
    _titleField->setValidator([](const QString &text) -> std::optional<QString> {
        if (text.isEmpty())
            return QStringLiteral("请输入标题");
        return std::nullopt;
    });
    column->addWidget(_titleField);

    _description = new QPlainTextEdit(body);
    _description->setObjectName(QStringLiteral("descriptionEdit"));
    _description->setPlaceholderText(QStringLiteral("描述"));
    _description->setAccessibleName(QStringLiteral("描述"));
    _description->setPlainText(_descriptionText);
    // Tab moves on to the next field instead of typing a tab character.
    _description->setTabChangesFocus(true);
    {
        // Room for three lines plus the frame: a line spacing of 20 gives 60 and the frame on top.
        // The height is fixed, so longer text scrolls inside the field.
        const int line = _description->fontMetrics().lineSpacing();
        _description->setFixedHeight(line * 3 + kSt.descriptionFrame);
    }
    column->addWidget(_description);
}

void TaskFormSheet::buildQuadrantField(QWidget *body, QVBoxLayout *column)
{
    column->addWidget(heading(QStringLiteral("四象限"), body));
    _quadrant = new TypeField(body);
    _quadrant->setObjectName(QStringLiteral("quadrantField"));
    QList<TypeOption> options;
    for (int i = 0; i < quadrants().size(); ++i) {
        const Quadrant &q = quadrants().at(i);
        // The row number, as text, is the option's value; the change handler below turns it back
        // into _quadrantIndex.
        options.append({QString::number(i), q.label, icons::glyph(q.icon), q.color.color()});
    }
    _quadrant->setOptions(options);
    // Colours the entries of the list itself. The items must exist first, so this follows
    // setOptions().
    for (int i = 0; i < quadrants().size(); ++i)
        _quadrant->comboBox()->setItemData(i, quadrants().at(i).color.color(), Qt::ForegroundRole);
    // Set before the signal is connected, so filling in the first value does not run the handler.
    _quadrant->setValue(QString::number(_quadrantIndex));
    connect(_quadrant, &TypeField::changed, this, [this](const QString &value) {
        bool ok = false;
        const int index = value.toInt(&ok);
        // A value that is not a number selects row 0, while quadrantAt() maps a number outside the
        // table to the last row.
        _quadrantIndex = ok ? index : 0;
    });
    column->addWidget(_quadrant);
}

void TaskFormSheet::buildStatusField(QWidget *body, QVBoxLayout *column)
{
    _statusField = new SelectField(QStringLiteral("状态"), body);
    _statusField->setObjectName(QStringLiteral("statusField"));
    _statusField->setValue(taskStatusLabel(QJsonValue(_status)));
    connect(_statusField, &QAbstractButton::clicked, this,
            [this] { startDetached([this] { return _pickStatus(); }, QStringLiteral("task status")); });
    column->addWidget(_statusField);
}

// Repetition, reminder and budget.
void TaskFormSheet::buildRepeatFields(QWidget *body, QVBoxLayout *column)
{
    // The repeat and reminder settings are both built on _repeat, the state that the date section
    // and the save values also read.
    _repeatSettings = new TaskRepeatSettings(_repeat, _stores.tasks(), body);
    column->addWidget(_repeatSettings);
    _reminderSettings = new TaskReminderSettings(_repeat, body);
    column->addWidget(_reminderSettings);
    // A change of repetition can hide the dates or affect the reminder, so everything is
    // refreshed. refreshSections() calls refresh() on the sender too; if that emitted changed
    // every time, the two would call each other without end.
    connect(_repeatSettings, &TaskRepeatSettings::changed, this, &TaskFormSheet::refreshSections);

    _budgetField = new TextFormField(QStringLiteral("任务预算（元）"), icons::Icon::Wallet, body);
    _budgetField->setObjectName(QStringLiteral("budgetField"));
    // This only suggests a keyboard layout and blocks no characters; readTextFields() decides
    // whether the text is a number.
    _budgetField->edit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    if (_budgetAmount)
        _budgetField->setText(amountFieldText(*_budgetAmount));
    column->addWidget(_budgetField);
}

void TaskFormSheet::buildPeopleSection(QWidget *body, QVBoxLayout *column)
{
    column->addWidget(heading(QStringLiteral("关联人脉"), body));
    _buildExtrasSection(body);
    // Looked up by object name, so the name must stay the same as the one set in
    // _buildExtrasSection().
    auto *people = body->findChild<QWidget *>(QStringLiteral("peopleBlock"));
    column->addWidget(people);
}

void TaskFormSheet::buildSaveButton(QWidget *body, QVBoxLayout *column)
{
    _save = new AsyncSubmitButton(QStringLiteral("保存"), body);
    _save->setObjectName(QStringLiteral("saveButton"));
    _save->setOnPressed([this] { return submit(); });
    column->addWidget(_save);
    // Takes up the spare height, so the fields stay together at the top of a tall window.
    column->addStretch(1);
}

void TaskFormSheet::_buildDateSection(QWidget *parent)
{
    // Both fields share one container, so refreshSections() can hide them together. Their values
    // are not set here either; refreshSections() fills them in.
    _dates = new QWidget(parent);
    _dates->setObjectName(QStringLiteral("dateSection"));
    auto *row = new QHBoxLayout(_dates);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(theme::metrics::space12);
    _startField = new SelectField(QStringLiteral("开始"), _dates);
    _startField->setObjectName(QStringLiteral("startField"));
    _startField->setLeadingIcon(icons::Icon::Today);
    _endField = new SelectField(QStringLiteral("截止"), _dates);
    _endField->setObjectName(QStringLiteral("endField"));
    _endField->setLeadingIcon(icons::Icon::Today);
    row->addWidget(_startField, 1);
    row->addWidget(_endField, 1);
    connect(_startField, &QAbstractButton::clicked, this,
            [this] { startDetached([this] { return _pickDate(true); }, QStringLiteral("start date")); });
    connect(_endField, &QAbstractButton::clicked, this,
            [this] { startDetached([this] { return _pickDate(false); }, QStringLiteral("due date")); });
}

void TaskFormSheet::_buildExtrasSection(QWidget *parent)
{
    using namespace theme;
    auto *block = new QWidget(parent);
    block->setObjectName(QStringLiteral("peopleBlock"));
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(metrics::space8);

    _noPeopleLabel = new QLabel(QStringLiteral("未关联人脉"), block);
    _noPeopleLabel->setTextFormat(Qt::PlainText);
    _noPeopleLabel->setObjectName(QStringLiteral("noPeopleLabel"));
    theme::setTextColor(_noPeopleLabel, palette::textSecondary);
    column->addWidget(_noPeopleLabel);

    _chips = new ChipRow(block);
    _chips->setObjectName(QStringLiteral("personChips"));
    connect(_chips, &ChipRow::deleteRequested, this, &TaskFormSheet::removePerson);
    column->addWidget(_chips);

    _addPerson = new QPushButton(icons::icon(icons::Icon::Add, palette::primary), QStringLiteral("添加人脉"), block);
    _addPerson->setObjectName(QStringLiteral("addPersonButton"));
    setButtonVariant(_addPerson, ButtonVariant::Outlined);
    connect(_addPerson, &QPushButton::clicked, this,
            [this] { startDetached([this] { return _openPersonPicker(); }, QStringLiteral("person picker")); });
    column->addWidget(_addPerson, 0, Qt::AlignLeft);

    _noContactsHint = new QLabel(QStringLiteral("暂无联系人，请先在人脉中添加"), block);
    _noContactsHint->setTextFormat(Qt::PlainText);
    _noContactsHint->setObjectName(QStringLiteral("noContactsHint"));
    _noContactsHint->setFont(theme::font(kSt.hint));
    theme::setTextColor(_noContactsHint, kSt.hint.color);
    column->addWidget(_noContactsHint);

    // Sets which of the widgets above are visible or enabled, so all of them have to exist before
    // this call.
    _buildPersonChips();
}

void TaskFormSheet::_buildPersonChips()
{
    const QList<Person> &loaded = _stores.persons().loadedPersons();
    // Of everyone the user has, not only the people a list loaded.
    const PersonNames &names = _stores.persons().namesById();
    // The row is rebuilt from _personIds each time, which keeps the chips in the order of the ids.
    _chips->clear();
    for (const QString &id : _personIds) {
        const QString name = names.value(id);
        // An id without a known name is shown as the id, so the link stays visible and can still
        // be removed.
        _chips->addChip(id, name.isEmpty() ? id : name, true, st::chipRedDelete);
    }
    _noPeopleLabel->setVisible(_personIds.isEmpty());
    _chips->setVisible(!_personIds.isEmpty());
    // The picker depends on the loaded people, not on the names above. A linked person may
    // therefore show by name while the button is disabled and the hint is visible.
    _addPerson->setEnabled(!loaded.isEmpty());
    _noContactsHint->setVisible(loaded.isEmpty());
}

void TaskFormSheet::removePerson(const QString &id)
{
    _personIds.removeAll(id);
    // _personId must be one of _personIds, or unset when there are none. With ids a, b, c and a as
    // _personId, removing a makes it b, while removing c leaves it at a.
    if (_personId == id)
        _personId = _personIds.isEmpty() ? std::nullopt : std::optional<QString>(_personIds.first());
    _buildPersonChips();
}

// Copies the state into the widgets and never the other way, so it may be called again after any
// change to the dates or the repetition.
void TaskFormSheet::refreshSections()
{
    _dates->setVisible(!_repeat.isMemorial());
    _startField->setValue(_startDate);
    _endField->setValue(_endDate);
    _repeatSettings->refresh();
    _reminderSettings->refresh();
}

void TaskFormSheet::showEvent(QShowEvent *event)
{
    // Done on each show, since the sheet may not yet be inside its final window while it is being
    // constructed.
    applyScale();
    QWidget::showEvent(event);
}

void TaskFormSheet::applyScale()
{
    const double scale = ui::fontScale(this);
    // Each font is made anew from the style, so repeated calls do not add up: a scale of 1.5
    // applied twice is still 1.5.
    for (QLabel *label : _headings)
        label->setFont(theme::font(kSt.heading, scale));
    _save->setMinimumHeight(ui::buttonHeight(this));
}

QCoro::Task<void> TaskFormSheet::_pickStatus()
{
    // The sheet can be destroyed while the coroutine waits for the user. The pointer then turns
    // null, and no member may be touched after the wait without checking it.
    QPointer<TaskFormSheet> self(this);
    QList<TypeOption> rows;
    for (const QString &wire : kTaskStatusOrder) {
        // A status with no label, or an empty one, is listed under its stored value, so it can
        // still be picked.
        QString label = wire;
        for (const auto &entry : kTaskStatusLabels)
            if (entry.first == wire && !entry.second.isEmpty())
                label = entry.second;
        rows.append({wire, label});
    }
    const std::optional<QString> picked = co_await OptionSheet::pick(this, QStringLiteral("任务状态"), rows, _status);
    // No result means that nothing was picked, and the status stays as it was.
    if (!self || !picked)
        co_return;
    _status = *picked;
    _statusField->setValue(taskStatusLabel(QJsonValue(_status)));
}

QCoro::Task<void> TaskFormSheet::_pickDate(bool start)
{
    QPointer<TaskFormSheet> self(this);
    QDate initial = QDate::fromString(start ? _startDate : _endDate, kDateFormat);
    // Stored text that is not a date opens the picker on the current day.
    if (!initial.isValid())
        initial = Platform::clock().now().date();
    const std::optional<QDate> picked = co_await showDatePicker(this, initial, QDate(2020, 1, 1), QDate(2030, 1, 1));
    if (!self || !picked)
        co_return;
    const QString chosen = picked->toString(kDateFormat);
    // The start may not lie after the end, so the date just picked wins and moves the other one.
    // With the 1st to the 3rd set, picking the 10th as start also moves the end to the 10th. An
    // unreadable other date is replaced in the same way.
    if (start) {
        _startDate = chosen;
        const QDate end = QDate::fromString(_endDate, kDateFormat);
        if (!end.isValid() || *picked > end)
            _endDate = chosen;
    } else {
        _endDate = chosen;
        const QDate begin = QDate::fromString(_startDate, kDateFormat);
        if (!begin.isValid() || *picked < begin)
            _startDate = chosen;
    }
    // Both fields are redrawn, since one pick can change both dates.
    refreshSections();
}

QCoro::Task<void> TaskFormSheet::_openPersonPicker()
{
    QPointer<TaskFormSheet> self(this);
    const std::optional<QStringList> picked =
        co_await PersonPicker::pickMulti(this, _stores, _personIds, QStringLiteral("选择关联人脉"));
    if (!self || !picked)
        co_return;
    // The result replaces the whole list; it is not added to it. _personId stays if it is still
    // among the ids, otherwise the first one takes over: with b set, picking a and b keeps b,
    // picking a and c gives a.
    _personIds = *picked;
    if (_personIds.isEmpty())
        _personId.reset();
    else if (!_personId || !_personIds.contains(*_personId))
        _personId = _personIds.first();
    _buildPersonChips();
}

QCoro::Task<void> TaskFormSheet::submit()
{
    QPointer<TaskFormSheet> self(this);
    // The checks run before anything is sent, and each one that fails leaves the form open with
    // its input.
    if (!_titleField->validate())
        co_return;
    // Has to run before the values are gathered, because the title, description, budget and repeat
    // interval are not kept up to date while the user types.
    readTextFields();
    AuthProvider &auth = _stores.auth();
    if (!auth.hasToken())
        co_return;
    // A solar anniversary needs its date.
    if (_repeat.isMemorial() && _repeat.calendarType == QLatin1String("solar") && _repeat.memorialSolarDate.isEmpty()) {
        showSnackBar(this, QStringLiteral("请选择纪念日日期"));
        co_return;
    }

    TaskProvider &tasks = _stores.tasks();
    bool ok = false;
    // Whether the form was opened with a task decides between adding and updating.
    if (!_task) {
        NewTask fields = newTaskFields();
        ok = co_await tasks.addTask(std::move(fields));
    } else {
        TaskChanges changes = taskChanges();
        // A copy held by the coroutine, which remains valid if the sheet and its _task go away
        // during the update.
        const QString id = _task->id();
        ok = co_await tasks.updateTask(id, _status, std::move(changes));
    }
    // If the sheet has gone, the result is not reported here, but the request was already made.
    if (!self)
        co_return;
    reportSave(ok);
}

void TaskFormSheet::readTextFields()
{
    _title = _titleField->text();
    _descriptionText = _description->toPlainText();
    const QString budget = _budgetField->text().trimmed();
    bool ok = false;
    const double value = budget.toDouble(&ok);
    _budgetAmount = !budget.isEmpty() && ok && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
    _repeatSettings->saveInterval();
}

std::optional<QString> TaskFormSheet::descriptionValue() const
{
    // An empty description counts as absent: a new task leaves it unset and an update sends null.
    // Spaces alone are kept as text.
    return _descriptionText.isEmpty() ? std::nullopt : std::optional<QString>(_descriptionText);
}

NewTask TaskFormSheet::newTaskFields() const
{
    // The dates to save come from the repeat state, which may return none; the form's own dates
    // are only its input.
    const TaskRepeatState::SaveValues repeat = _repeat.saveValues(_startDate, _endDate);
    const std::optional<QString> description = descriptionValue();
    const Quadrant &quadrant = quadrantAt(_quadrantIndex);
    NewTask fields;
    fields.title = _title;
    fields.description = description;
    fields.notes = description;
    fields.status = _status;
    // All three values come from the same row, so they cannot disagree: row 2 gives "unimportant",
    // "urgent" and "medium".
    fields.importance = quadrant.importance;
    fields.urgency = quadrant.urgency;
    fields.priority = quadrant.priority;
    fields.personId = _personId;
    if (!_personIds.isEmpty())
        fields.personIds = _personIds;
    fields.budgetAmount = _budgetAmount;
    if (repeat.startDate)
        fields.startDate = localMidnight(*repeat.startDate);
    if (repeat.endDate)
        fields.endDate = localMidnight(*repeat.endDate);
    // Worked out from the form's end date, even when the repeat state returns no end date to save.
    fields.reminder = _repeat.buildReminder(_endDate);
    fields.isRecurring = repeat.isRecurring;
    fields.recurrencePattern = repeat.recurrencePattern;
    fields.recurrenceInterval = repeat.recurrenceInterval;
    fields.calendarType = repeat.calendarType;
    fields.lunarMonth = repeat.lunarMonth;
    fields.lunarDay = repeat.lunarDay;
    return fields;
}

// Every value of the form is sent, a cleared one as null (or [] for the
// people), so the stored value goes with it.
TaskChanges TaskFormSheet::taskChanges() const
{
    const TaskRepeatState::SaveValues repeat = _repeat.saveValues(_startDate, _endDate);
    const std::optional<QString> description = descriptionValue();
    const std::optional<QJsonObject> reminder = _repeat.buildReminder(_endDate);
    const Quadrant &quadrant = quadrantAt(_quadrantIndex);
    TaskChanges changes;
    changes.title = QJsonValue(_title);
    changes.description = orNull(description);
    changes.notes = orNull(description);
    // Priority follows from the quadrant here too, not from the stored task: row 1 sends "medium"
    // whatever the task held before.
    changes.priority = QJsonValue(quadrant.priority);
    changes.importance = QJsonValue(quadrant.importance);
    changes.urgency = QJsonValue(quadrant.urgency);
    changes.personId = orNull(_personId);
    changes.personIds = QJsonValue(QJsonArray::fromStringList(_personIds));
    changes.budgetAmount = orNull(_budgetAmount);
    // A lunar anniversary has no dates of its own: the stored ones stay.
    if (repeat.startDate)
        changes.startDate = QJsonValue(*repeat.startDate);
    // Dates go out as yyyy-MM-dd text here, whereas newTaskFields() turns them into local
    // midnight.
    if (repeat.endDate)
        changes.endDate = QJsonValue(*repeat.endDate);
    // The form has no time of day, so each update marks the task as lasting all day.
    changes.isAllDay = QJsonValue(true);
    changes.reminder = reminder ? QJsonValue(*reminder) : QJsonValue(QJsonValue::Null);
    changes.isRecurring = QJsonValue(repeat.isRecurring);
    changes.recurrencePattern = orNull(repeat.recurrencePattern);
    // Without a repetition these go back to what a new task holds.
    changes.recurrenceInterval = QJsonValue(repeat.recurrenceInterval.value_or(1));
    changes.calendarType = QJsonValue(repeat.calendarType.value_or(QStringLiteral("solar")));
    changes.lunarMonth = orNull(repeat.lunarMonth);
    changes.lunarDay = orNull(repeat.lunarDay);
    return changes;
}

// Closes the form only on success.
void TaskFormSheet::reportSave(bool ok)
{
    if (!ok) {
        // The store's own error text comes first; this one is used only when it has none.
        const QString fallback = _task ? TaskProvider::updateFailedText : TaskProvider::addFailedText;
        showAppToast(this, _stores.tasks().error().value_or(fallback), {.error = true});
        return;
    }
    showSnackBar(this, _task ? QStringLiteral("已保存") : QStringLiteral("任务创建成功"));
    // Comes last because the listener may close the page that holds this sheet; nothing that uses
    // the sheet should follow it.
    Q_EMIT saved();
}
