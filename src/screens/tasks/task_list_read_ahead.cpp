/*
 * Reads a task list index on a worker whenever the tasks or the people change. The stores' signals
 * reach _schedule(), which folds them into one queued _start(); that copies the inputs, runs
 * readIndex() and offers the result to the task store. The three flags keep it to one queued start
 * and one read at a time.
 */
#include "screens/tasks/task_list_read_ahead.h"

#include "models/task_list_index.h"
#include "providers/app_stores.h"
#include "providers/person_provider.h"
#include "providers/task_provider.h"
#include "screens/tasks/task_screen.h"
#include "utils/detached_task.h"
#include "utils/work_under_way.h"

#include <QCoro/QCoroFuture>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// Run on a worker: the index is its own, and the records and names are only read.
TaskListIndex readIndex(const QList<Task> &tasks, const PersonNames &names, const QDate &today)
{
    TaskListIndex index;
    index.update(tasks, names, today);
    return index;
}

}  // namespace

TaskListReadAhead::TaskListReadAhead(AppStores &stores, QObject *parent) : QObject(parent), _stores(stores)
{
    connect(&stores.tasks(), &TaskProvider::changed, this, &TaskListReadAhead::_schedule);
    connect(&stores.persons(), &PersonProvider::namesChanged, this, &TaskListReadAhead::_schedule);
    connect(&stores.persons(), &PersonProvider::changed, this, &TaskListReadAhead::_schedule);
}

// Three signals in one turn give one read: the first sets _pending, and the others return.
void TaskListReadAhead::_schedule()
{
    if (_pending)
        return;
    _pending = true;
    QMetaObject::invokeMethod(this, &TaskListReadAhead::_start, Qt::QueuedConnection);
}

void TaskListReadAhead::_start()
{
    _pending = false;
    // However many changes come during a read, they lead to one more, scheduled when it ends.
    if (_reading) {
        _again = true;
        return;
    }
    const TaskProvider &store = _stores.tasks();
    // While a store loads, what it holds is about to change.
    if (store.isLoading() || _stores.persons().isLoading() || store.tasks().isEmpty() || !store.wantsListIndex())
        return;
    // Set only past the checks above: the coroutine clears it, and an early return would leave it
    // set.
    _reading = true;
    const QPointer<TaskListReadAhead> self(this);
    // The worker gets copies, so the stores may change meanwhile. The change count is taken
    // together with the list, to tell the store which list was read.
    startDetached(
        [self, tasks = store.tasks(), names = _stores.persons().namesById(),
         today = TaskScreen::_today().toLocalTime().date(), at = store.listChanges()]() -> QCoro::Task<void> {
            const WorkUnderWay counted;
            QFuture<TaskListIndex> reading = QtConcurrent::run(readIndex, tasks, names, today);
            TaskListIndex index = co_await reading;
            // This object may have gone during the wait, so its members are touched only past this
            // check.
            if (!self)
                co_return;
            self->_reading = false;
            self->_stores.tasks().offerListIndex(std::move(index), at);
            if (std::exchange(self->_again, false))
                self->_schedule();
        },
        QStringLiteral("TaskListReadAhead"));
}
