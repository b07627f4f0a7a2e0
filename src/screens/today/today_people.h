#pragma once

#include "models/task.h"
#include "models/transaction.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>

class PersonProvider;
class TaskProvider;
class TransactionProvider;
class WrittenDays;

// The people the stores' tasks and transactions link to one day, as the Today
// page's line names them. What it read is kept from one change to the next:
// a change re-reads only the tasks the task store says it replaced, so a tick
// among thousands of tasks costs one task.
class TodayPeople {
public:
    TodayPeople(const TaskProvider &tasks, const TransactionProvider &transactions, const PersonProvider &persons);

    // What changed in the stores since the last text().
    void tasksReplaced(const QList<qsizetype> &places);
    // Tasks came at the end of the list, from place `first` on.
    void tasksAppended(qsizetype first);
    void taskListReplaced();
    void transactionsChanged();
    void personsChanged();

    // The line for `today`; empty when nobody is linked to it.
    QString text(const QDate &today);

private:
    // The day a record's date is written for, with the record it was read from.
    template <typename Record>
    struct RecordDay {
        Record record;
        std::optional<QDate> day;
    };
    bool _readTask(WrittenDays &days, qsizetype place);
    // The day of the task at `place`, read again only when its record is not
    // one read before at that place or next to it (a list laid out anew
    // mostly holds the same records, some moved by a place).
    const std::optional<QDate> &_dayAt(WrittenDays &days, qsizetype place, const QList<RecordDay<Task>> &before);
    bool _readTasks();
    bool _readTransactions();
    void _mergeIds();
    QString _namesText() const;

    const TaskProvider &_tasks;
    const TransactionProvider &_transactions;
    const PersonProvider &_persons;

    QDate _day;
    bool _allTasksStale = true;
    QList<qsizetype> _staleTasks;
    qsizetype _taskCount = 0;
    bool _transactionsStale = true;
    bool _namesStale = true;

    // By place in the task list, as last read.
    QList<RecordDay<Task>> _taskDays;
    // Where _dayAt() last found a record, from its place: -1, 0 or 1.
    qsizetype _lastShift = 0;
    // The person ids of each task of the day, by place in the store's list.
    std::map<qsizetype, QStringList> _taskIds;
    // The person ids of the day's transactions, in list order.
    QStringList _transactionIds;
    // By place in the transaction list: a change re-reads the records it touched.
    QList<RecordDay<Transaction>> _transactionDays;
    // Every id once, in the order the records name them.
    QStringList _ids;
    QString _text;
};
