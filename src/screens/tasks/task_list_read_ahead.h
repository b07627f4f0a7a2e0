#pragma once

#include <QObject>

class AppStores;

// Reads the task list's index of every task on a worker while no list is
// open, and hands it to the task store, so that the first open of the list
// finds what it shows of each task read: for thousands of tasks that read
// costs many frames. The store keeps it only while its tasks are unchanged.
class TaskListReadAhead : public QObject {
    Q_OBJECT
public:
    TaskListReadAhead(AppStores &stores, QObject *parent);

private:
    // One read after the events of this turn, once the stores have loaded.
    void _schedule();
    void _start();

    AppStores &_stores;
    bool _pending = false;
    bool _reading = false;
    // A change came while a read ran: it may be out of date.
    bool _again = false;
};
