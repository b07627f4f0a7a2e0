/*
 * Puts the task form under an app bar. The back action and the form's saved signal both run
 * leave(), so discarding and saving close the page the same way. Title and back button are read
 * from the bar.
 */
#include "screens/tasks/task_form_page.h"

#include "screens/tasks/task_form_sheet.h"
#include "utils/colors/palette.h"
#include "widgets/navigator.h"
#include "widgets/page_app_bar.h"

#include <QVBoxLayout>

TaskFormPage::TaskFormPage(AppStores &stores, std::optional<Task> task, std::optional<QString> importance,
                           std::optional<QString> priority, std::optional<QString> urgency, QWidget *parent)
    : QWidget(parent)
{
    using namespace theme;
    setObjectName(QStringLiteral("taskFormPage"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, palette::page.color());
    setPalette(pal);

    // Read before `task` is moved into the sheet below.
    const bool edit = task.has_value();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    _bar = new PageAppBar(edit ? QStringLiteral("编辑任务") : QStringLiteral("新建任务"), this);
    column->addWidget(_bar);

    _sheet = new TaskFormSheet(stores, std::move(task), std::move(importance), std::move(priority), std::move(urgency),
                               this);
    column->addWidget(_sheet, 1);

    connect(_bar, &PageAppBar::backRequested, this, &TaskFormPage::leave);
    connect(_sheet, &TaskFormSheet::saved, this, &TaskFormPage::leave);
}

QString TaskFormPage::title() const
{
    return _bar->title();
}

QToolButton *TaskFormPage::backButton() const
{
    return _bar->backButton();
}

void TaskFormPage::leave()
{
    // Emitted before the pop, while the page still stands in the navigator. Without a Navigator
    // around it the page only emits, and closing is left to the listener.
    Q_EMIT closed();
    if (Navigator *nav = Navigator::of(this))
        nav->pop();
}
