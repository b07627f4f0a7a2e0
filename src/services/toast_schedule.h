#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>
#include <set>
#include <utility>

// One desktop notification waiting for its time.
struct ScheduledNotification {
    int id = 0;
    QString title;
    QString body;
    QString payload;  // the task id
    QDateTime at;  // in the local zone, whole seconds
};

// The toasts waiting for their time, by toast id and in time order, so that
// the earliest and the due ones are found without a walk over the rest.
class ToastSchedule {
public:
    // A toast with its time in epoch ms: comparing zoned QDateTimes looks the
    // zone up each time.
    struct Entry {
        ScheduledNotification notification;
        qint64 atMs = 0;
    };

    bool isEmpty() const { return _byId.isEmpty(); }
    qsizetype size() const { return _byId.size(); }
    // None when no toast has this id.
    const Entry *find(int id) const;
    // Replaces a toast of the same id.
    void insert(Entry entry);
    void remove(int id);
    void clear();

    std::optional<qint64> earliestMs() const;
    // Takes out every toast due at `nowMs`, earliest first (of one time the lower id first).
    QList<ScheduledNotification> takeDue(qint64 nowMs);
    // The ids of the toasts due at `nowMs`, left in place.
    QList<int> dueIds(qint64 nowMs) const;
    QList<int> ids() const { return _byId.keys(); }
    // Earliest first; of one time the lower id first.
    QList<ScheduledNotification> inOrder() const;

private:
    QHash<int, Entry> _byId;
    std::set<std::pair<qint64, int>> _byTime;
};
