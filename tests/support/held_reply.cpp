#include "support/held_reply.h"

#include "support/fake_server.h"

#include <QTcpSocket>

#include <algorithm>
#include <utility>

HeldReply::HeldReply() : _sockets(std::make_shared<QList<QPointer<QTcpSocket>>>()) {}

RestReply HeldReply::reply() const
{
    RestReply held;
    held.raw = [sockets = _sockets](QTcpSocket *socket) { sockets->append(socket); };
    return held;
}

int HeldReply::waiting() const
{
    return static_cast<int>(
        std::count_if(_sockets->cbegin(), _sockets->cend(), [](const QPointer<QTcpSocket> &s) { return !s.isNull(); }));
}

void HeldReply::release(int status, const QJsonValue &body)
{
    const QByteArray content = toJsonBytes(body);
    const QByteArray head = "HTTP/1.1 " + QByteArray::number(status)
        + " Reply\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: "
        + QByteArray::number(content.size()) + "\r\n\r\n";
    const QList<QPointer<QTcpSocket>> sockets = std::exchange(*_sockets, {});
    for (const QPointer<QTcpSocket> &socket : sockets) {
        if (!socket)
            continue;
        socket->write(head + content);
        socket->disconnectFromHost();
    }
}
