#pragma once

#include "models/person.h"
#include "utils/work_under_way.h"

#include <QList>
#include <QObject>

#include <deque>
#include <functional>
#include <optional>

// The batches of one cache read, taken in the order they came but never more
// than `sliceRows` people in one turn of the event loop: a batch of thousands
// would hold the UI thread for tens of milliseconds. What waits counts as work
// under way, so that a test settles only once every slice was taken.
class PersonSlices : public QObject {
    Q_OBJECT
public:
    using Take = std::function<void(QList<Person>)>;
    PersonSlices(qsizetype sliceRows, Take take, QObject *parent = nullptr);

    // Takes the first slice now when nothing waits, the rest in later turns.
    void push(QList<Person> batch);
    bool isEmpty() const { return _batches.empty(); }

Q_SIGNALS:
    // The last slice waiting was taken.
    void emptied();

private:
    void takeSlice();
    void takeLater();

    const qsizetype _sliceRows;
    const Take _take;
    std::deque<QList<Person>> _batches;
    // Where the next slice of the front batch begins.
    qsizetype _at = 0;
    bool _posted = false;
    std::optional<WorkUnderWay> _counted;
};
