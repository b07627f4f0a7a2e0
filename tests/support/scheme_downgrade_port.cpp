/*
 * Accepts loopback connections and settles on TLS or plain HTTP for each before any QSslSocket
 * exists. incomingConnection waits for the first byte, _take hands the descriptor to a socket and
 * starts the handshake if needed, and _answer records and answers each complete request head. It
 * all runs from the event loop, which must keep turning for a client to get a reply.
 */
#include "support/scheme_downgrade_port.h"

#include "support/loopback_tls.h"

#include <QSocketNotifier>
#include <QSslSocket>

#include <stdexcept>

#include <sys/socket.h>
#include <unistd.h>

namespace {

// The first byte of every TLS connection: a handshake record.
constexpr char kHandshakeRecord = 0x16;

}  // namespace

SchemeDowngradePort::SchemeDowngradePort(QObject *parent) : QTcpServer(parent)
{
    // Port 0 lets the system pick a free port, which url() reads back from serverPort().
    if (!listen(QHostAddress(QHostAddress::LocalHost), 0))
        throw std::runtime_error("SchemeDowngradePort: cannot listen on 127.0.0.1");
}

QString SchemeDowngradePort::url(const QString &scheme) const
{
    return QStringLiteral("%1://127.0.0.1:%2").arg(scheme).arg(serverPort());
}

void SchemeDowngradePort::incomingConnection(qintptr descriptor)
{
    // Peeked at in the kernel, so the socket that takes over still reads it.
    auto *notifier = new QSocketNotifier(descriptor, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this, notifier, descriptor] {
        char first = 0;
        const ssize_t peeked = ::recv(int(descriptor), &first, 1, MSG_PEEK | MSG_DONTWAIT);
        // Nothing could be read yet: the notifier stays enabled and fires again.
        if (peeked < 0)
            return;
        // Off before the descriptor is closed or gets its new owner; deleted later because its own
        // signal is still running.
        notifier->setEnabled(false);
        notifier->deleteLater();
        // Zero means the client hung up without sending a byte; no socket owns the descriptor yet,
        // so it is closed by hand.
        if (peeked == 0)
            ::close(int(descriptor));
        else
            _take(descriptor, first == kHandshakeRecord);
    });
}

void SchemeDowngradePort::_take(qintptr descriptor, bool tls)
{
    auto *socket = new QSslSocket(this);
    socket->setSocketDescriptor(descriptor);
    connect(socket, &QSslSocket::readyRead, this, [this, socket, tls] { _answer(socket, tls); });
    connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
    if (tls) {
        socket->setSslConfiguration(test::loopbackServerTls());
        socket->startServerEncryption();
    }
}

void SchemeDowngradePort::_answer(QSslSocket *socket, bool tls)
{
    QByteArray pending = socket->property("pending").toByteArray() + socket->readAll();
    // One read may hold several requests or only part of one, so each head up to its blank line is
    // answered in turn and the rest waits in the property for the next readyRead.
    for (qsizetype end = pending.indexOf("\r\n\r\n"); end >= 0; end = pending.indexOf("\r\n\r\n")) {
        const QByteArray requestLine = pending.left(pending.indexOf("\r\n"));
        pending.remove(0, end + 4);
        (tls ? _tls : _plain).append(requestLine);
        // "GET /a HTTP/1.1" gives "/a"; a line without a space gives an empty path.
        const QByteArray path = requestLine.split(' ').value(1);
        if (tls)
            socket->write("HTTP/1.1 302 Found\r\nLocation: " + url(QStringLiteral("http")).toUtf8() + path
                          + "\r\nContent-Length: 0\r\n\r\n");
        else
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 11\r\n\r\n"
                          "{\"ok\":true}");
    }
    socket->setProperty("pending", pending);
}
