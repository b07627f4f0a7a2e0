/*
 * Creates the Today screen and gives it the functions that open its other pages: the task form,
 * the task list, the AI review and the pomodoro. The screen calls them on demand, so none of those
 * pages is built here. The screen is returned without a parent, and placing it is up to the
 * caller.
 */
#include "screens/today/today_page.h"

#include "models/task_quadrants.h"
#include "providers/app_stores.h"
#include "providers/auth_provider.h"
#include "screens/tasks/task_form_page.h"
#include "screens/tasks/task_list_read_ahead.h"
#include "screens/tasks/task_screen.h"
#include "screens/today/ai_summary_screen.h"
#include "screens/today/pomodoro_dialog.h"
#include "screens/today/pomodoro_task_picker.h"
#include "screens/today/today_screen.h"
#include "utils/detached_task.h"

#include <QPointer>

#include <optional>

namespace {

QWidget *editorFor(AppStores &stores, std::optional<Task> task)
{
    return new TaskFormPage(stores, std::move(task));
}

}  // namespace

QWidget *buildTodayPage(AppStores &stores)
{
    auto *today = new TodayScreen(stores);
    // The functions below run after this one has returned and hold this pointer, so the stores
    // must outlive the screen.
    AppStores *s = &stores;
    today->setEditorFactory([s](int quadrant) -> QWidget * {
        const auto &table = TodayScreen::quadrantTable();
        // An index outside the table, such as -1, opens a form with no quadrant preset.
        if (quadrant < 0 || quadrant >= table.size())
            return new TaskFormPage(*s);
        const auto &q = table[quadrant];
        return new TaskFormPage(*s, std::nullopt, q.importance, q.priority, q.urgency);
    });
    today->setEditTaskFactory([s](const Task &task) { return editorFor(*s, task); });
    // The page opens the task list: its first open finds the tasks read.
    new TaskListReadAhead(stores, today);
    today->setTaskListFactory([s]() -> QWidget * {
        auto *list = new TaskScreen(*s);
        list->setEditorFactory([s](std::optional<Task> task) { return editorFor(*s, std::move(task)); });
        return list;
    });
    today->setAiReviewFactory([s]() -> QWidget * { return new AISummaryScreen(*s); });
    today->setPomodoroOpener([](QWidget *context, std::optional<TaskQuadrants> quadrants) {
        // The context widget may be deleted while the picker is open, so it is held weakly and
        // tested again after the wait.
        QPointer<QWidget> where(context);
        startDetached(
            [where, quadrants]() -> QCoro::Task<void> {
                if (!where)
                    co_return;
                const QList<PomodoroTaskGroup> groups = PomodoroTaskPicker::groupsOf(quadrants);
                const std::optional<Task> chosen = co_await showPomodoroTaskPicker(where, groups);
                // Leaving the picker without a choice starts nothing.
                if (chosen && where)
                    co_await openPomodoro(where, chosen->title());
            },
            QStringLiteral("pomodoro"));
    });
    return today;
}
