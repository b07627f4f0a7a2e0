/*
 * Serves HTTP on a loopback port from plain threads and sockets, and answers GET /hang with a
 * header section that never ends. One thread accepts connections and gives each its own thread,
 * which reads a request head, then either sends a small JSON answer and waits for the next request
 * or feeds header data until the client leaves. Blocking points go through waitFor(), which looks
 * at the shared stop flag between short polls, so stop() ends all threads without closing sockets
 * under them.
 */
#include "support/endless_header_server.h"

#include <QByteArray>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace {

constexpr int kStepMs = 20;  // how often a waiting thread looks at stop()

// Waits until `socket` can be read (or written); false once `stop` is set.
bool waitFor(int socket, short events, const std::atomic<bool> &stop)
{
    pollfd entry{socket, events, 0};
    while (!stop.load()) {
        const int ready = ::poll(&entry, 1, kStepMs);
        // Errors and hang-ups also count as ready; the recv() or send() that follows finds them
        // out.
        if (ready > 0)
            return true;
        // A signal that interrupts the poll is no failure, so the wait goes on.
        if (ready < 0 && errno != EINTR)
            return false;
    }
    return false;
}

// Writes all of `data`; false when the client went away or the server stops.
bool sendAll(int socket, const QByteArray &data, const std::atomic<bool> &stop)
{
    qsizetype sent = 0;
    while (sent < data.size()) {
        if (!waitFor(socket, POLLOUT, stop))
            return false;
        // MSG_NOSIGNAL turns a closed peer into an error return where SIGPIPE would end the test
        // process. MSG_DONTWAIT keeps a full send buffer from blocking, so the loop gets back to
        // waitFor() and sees the stop flag.
        const ssize_t n =
            ::send(socket, data.constData() + sent, std::size_t(data.size() - sent), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno != EINTR && errno != EAGAIN)
            return false;
        if (n > 0)
            sent += n;
    }
    return true;
}

// The request line and headers of one request; empty when none came whole.
QByteArray readHead(int socket, const std::atomic<bool> &stop)
{
    QByteArray head;
    char buffer[4096];
    while (!head.contains("\r\n\r\n")) {
        if (!waitFor(socket, POLLIN, stop))
            return {};
        const ssize_t n = ::recv(socket, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        // Zero means the client closed the connection; a head cut short is thrown away.
        if (n <= 0)
            return {};
        head.append(buffer, n);
    }
    return head;
}

// One piece of a header section that never ends.
QByteArray pieceOf(EndlessHeaderServer::Shape shape)
{
    // Pieces are large so that the data grows quickly: 1024 lines of 48 bytes make 49152 bytes,
    // the long line grows by 65536 and the interim replies by 25600. The first two shapes never
    // contain the blank line that would end the headers.
    QByteArray piece;
    switch (shape) {
    case EndlessHeaderServer::Shape::manyLines:
        for (int i = 0; i < 1024; ++i)
            piece += "X-Filler: abcdefghijklmnopqrstuvwxyz0123456789\r\n";
        break;
    case EndlessHeaderServer::Shape::oneLongLine:
        piece = QByteArray(64 << 10, 'a');
        break;
    case EndlessHeaderServer::Shape::endlessContinue:
        for (int i = 0; i < 1024; ++i)
            piece += "HTTP/1.1 100 Continue\r\n\r\n";
        break;
    }
    return piece;
}

}  // namespace

EndlessHeaderServer::EndlessHeaderServer(Shape shape) : _shape(shape)
{
    _listener = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays 0, so the system picks a free one; getsockname() then writes it back into
    // this struct.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (_listener < 0 || ::bind(_listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::listen(_listener, 16) != 0
        || ::getsockname(_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        throw std::runtime_error("EndlessHeaderServer: cannot listen");
    _port = ntohs(address.sin_port);
    // Started last, once the socket listens and the port is known; a throw above leaves no thread
    // to join.
    _acceptor = std::thread([this] { _accept(); });
}

EndlessHeaderServer::~EndlessHeaderServer()
{
    stop();
    // Joined before the connections, since only this thread adds to that list; afterwards it can
    // be walked without changing. The listener is closed last because the acceptor polls it.
    _acceptor.join();
    for (std::thread &connection : _connections)
        connection.join();
    ::close(_listener);
}

QString EndlessHeaderServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(_port);
}

void EndlessHeaderServer::stop()
{
    _stop.store(true);
}

void EndlessHeaderServer::_accept()
{
    while (waitFor(_listener, POLLIN, _stop)) {
        const int socket = ::accept(_listener, nullptr, nullptr);
        if (socket < 0)
            continue;
        const std::lock_guard<std::mutex> locked(_lock);
        _connections.emplace_back([this, socket] {
            _serve(socket);
            ::close(socket);
        });
    }
}

void EndlessHeaderServer::_serve(int socket)
{
    // A kept-alive connection may carry several requests.
    for (;;) {
        const QByteArray head = readHead(socket, _stop);
        if (head.isEmpty())
            return;
        // The trailing space makes the path match exactly: "/hang2" or "/hang?x" gets the normal
        // answer.
        if (head.startsWith("GET /hang ")) {
            _feed(socket);
            return;
        }
        const QByteArray body = R"({"ok":true})";
        if (!sendAll(socket,
                     "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                         + QByteArray::number(body.size()) + "\r\n\r\n" + body,
                     _stop))
            return;
    }
}

void EndlessHeaderServer::_feed(int socket)
{
    // Counts feeds ever begun, while the next counter goes down again when a feed ends.
    _hangs.fetch_add(1);
    _feeding.fetch_add(1);
    // Interim 100 replies come before a final status line, so that shape must not send the 200
    // first.
    if (_shape == Shape::endlessContinue || sendAll(socket, "HTTP/1.1 200 OK\r\n", _stop)) {
        if (_shape == Shape::oneLongLine)
            sendAll(socket, "X-Long: ", _stop);
        const QByteArray piece = pieceOf(_shape);
        while (sendAll(socket, piece, _stop)) {}
    }
    _feeding.fetch_sub(1);
}
