#pragma once

#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

// Lets `value` go on a worker: a table of thousands of texts costs more than
// a frame to free.
template <typename T>
void freeAside(T &&value)
{
    const QFuture<void> freeing = QtConcurrent::run([gone = std::forward<T>(value)] { Q_UNUSED(gone); });
}
