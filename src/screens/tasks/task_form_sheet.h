#pragma once

#include "models/task.h"
#include "screens/tasks/task_repeat_state.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

class AppStores;
class AsyncSubmitButton;
class ChipRow;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;
class ScrollColumn;
class SelectField;
class TaskReminderSettings;
class TaskRepeatSettings;
class TextFormField;
class TypeField;
struct NewTask;
struct TaskChanges;

// The task form: title, description, quadrant, status, dates, repetition,
// reminder, budget and linked people, saved through the task store. Values
// live in the form until 保存; a failed save keeps the form open.
class TaskFormSheet : public QWidget {
    Q_OBJECT
public:
    // Without a task the form creates one, starting in the quadrant of the
    // presets (wire texts); with one it edits it and ignores the presets.
    TaskFormSheet(AppStores &stores, std::optional<Task> task = std::nullopt,
                  std::optional<QString> importance = std::nullopt, std::optional<QString> priority = std::nullopt,
                  std::optional<QString> urgency = std::nullopt, QWidget *parent = nullptr);

    bool isEdit() const { return _task.has_value(); }

    // The form's values, as the save will read them.
    int quadrantIndex() const { return _quadrantIndex; }
    QString status() const { return _status; }
    QString startDate() const { return _startDate; }
    QString endDate() const { return _endDate; }
    std::optional<QString> personId() const { return _personId; }
    QStringList personIds() const { return _personIds; }
    const TaskRepeatState &repeatState() const { return _repeat; }

    // "important"/"unimportant" with "urgent"/"not_urgent" → 0..3.
    static int quadrantFrom(const QString &importance, const QString &urgency);

    // Runs the save as 保存 does.
    QCoro::Task<void> submit();

    TextFormField *titleField() const { return _titleField; }
    QPlainTextEdit *descriptionEdit() const { return _description; }
    TypeField *quadrantField() const { return _quadrant; }
    SelectField *statusField() const { return _statusField; }
    SelectField *startField() const { return _startField; }
    SelectField *endField() const { return _endField; }
    TaskRepeatSettings *repeatSettings() const { return _repeatSettings; }
    TaskReminderSettings *reminderSettings() const { return _reminderSettings; }
    TextFormField *budgetField() const { return _budgetField; }
    ChipRow *personChips() const { return _chips; }
    QPushButton *addPersonButton() const { return _addPerson; }
    AsyncSubmitButton *saveButton() const { return _save; }

Q_SIGNALS:
    // The store took the save; the page closes.
    void saved();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void initState(const std::optional<QString> &importance, const std::optional<QString> &priority,
                   const std::optional<QString> &urgency);
    void buildForm();
    ScrollColumn *buildScroll();
    QLabel *heading(const QString &text, QWidget *body);
    void buildTitleFields(QWidget *body, QVBoxLayout *column);
    void buildQuadrantField(QWidget *body, QVBoxLayout *column);
    void buildStatusField(QWidget *body, QVBoxLayout *column);
    void buildRepeatFields(QWidget *body, QVBoxLayout *column);
    void buildPeopleSection(QWidget *body, QVBoxLayout *column);
    void buildSaveButton(QWidget *body, QVBoxLayout *column);
    void _buildDateSection(QWidget *parent);
    void _buildExtrasSection(QWidget *parent);
    void _buildPersonChips();
    void refreshSections();
    void removePerson(const QString &id);
    QCoro::Task<void> _pickStatus();
    QCoro::Task<void> _pickDate(bool start);
    QCoro::Task<void> _openPersonPicker();
    void applyScale();
    // The typed values into the state, as the save reads them.
    void readTextFields();
    std::optional<QString> descriptionValue() const;
    NewTask newTaskFields() const;
    TaskChanges taskChanges() const;
    void reportSave(bool ok);

    AppStores &_stores;
    std::optional<Task> _task;

    QString _title;
    QString _descriptionText;
    QString _status = QStringLiteral("pending");
    int _quadrantIndex = 0;
    QString _startDate;
    QString _endDate;
    std::optional<double> _budgetAmount;
    std::optional<QString> _personId;
    QStringList _personIds;
    TaskRepeatState _repeat;
    bool _previewOnOpen = false;

    TextFormField *_titleField = nullptr;
    QPlainTextEdit *_description = nullptr;
    TypeField *_quadrant = nullptr;
    SelectField *_statusField = nullptr;
    QWidget *_dates = nullptr;
    SelectField *_startField = nullptr;
    SelectField *_endField = nullptr;
    TaskRepeatSettings *_repeatSettings = nullptr;
    TaskReminderSettings *_reminderSettings = nullptr;
    TextFormField *_budgetField = nullptr;
    QLabel *_noPeopleLabel = nullptr;
    ChipRow *_chips = nullptr;
    QPushButton *_addPerson = nullptr;
    QLabel *_noContactsHint = nullptr;
    AsyncSubmitButton *_save = nullptr;
    QList<QLabel *> _headings;
};
