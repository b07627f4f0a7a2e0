#pragma once

#include <QObject>
#include <QString>

// Tells the stores of cache writes they did not make themselves. Emitted on
// the thread that wrote, once the write has been committed.
class CacheChanges : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    // Rows of `table` came in from pulled pages: any of them may be new,
    // changed or no longer active.
    void tablePulled(const QString &table);
};
