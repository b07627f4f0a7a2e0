#pragma once

#include <QObject>

// Whether this computer has a network connection. A hint for starting work early
// (a sync when the connection returns), never a gate: requests are still tried.
class Connectivity : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool isOnline() const = 0;

Q_SIGNALS:
    // Emitted when isOnline() changes.
    void onlineChanged(bool online);
};
