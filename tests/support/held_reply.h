#pragma once

#include "rest_server.h"

#include <QJsonValue>
#include <QList>
#include <QPointer>

#include <memory>

class QTcpSocket;

// A stalled server: every request scripted with reply() waits, unanswered, until
// the test releases it. Usage: server.on("GET", "/auth/me", held.reply()).
class HeldReply {
public:
    HeldReply();

    RestReply reply() const;
    // Requests waiting now.
    int waiting() const;
    // Answers every waiting request with `status` and `body`, oldest first.
    void release(int status, const QJsonValue &body);

private:
    std::shared_ptr<QList<QPointer<QTcpSocket>>> _sockets;
};
