/*
 * Serves one connection at a time on a worker thread and pushes a large body at it, keeping a
 * bounded amount in the socket's buffer. The caller's thread and the worker share nothing but
 * atomics: a request sets _requested, the body waits for _released, and _held and _ended tell
 * waitWhileFlowing when to return. Those request, release and end flags are not cleared between
 * connections, so one release() also covers later requests.
 */
#include "flood_server.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <stdexcept>

namespace {

// Blocking socket waits are cut into steps this long, so the loops around them get to look at
// their deadline or stop flag.
constexpr int kWaitStepMs = 50;
// A piece goes in once no more than kQueued bytes wait, so the buffer peaks at about 5 MiB: 4
// waiting plus 1 new.
constexpr qint64 kPiece = 1 << 20;
// What may wait in the socket's own buffer before the next piece goes in.
constexpr qint64 kQueued = 4 << 20;
constexpr int kKernelBuffer = 256 << 10;

bool readRequestHead(QTcpSocket &socket, const QDeadlineTimer &deadline)
{
    // Reads up to the blank line that ends the headers. The bytes are then thrown away, since the
    // answer does not depend on what was asked.
    QByteArray head;
    while (!head.contains("\r\n\r\n")) {
        if (deadline.hasExpired() || socket.state() != QAbstractSocket::ConnectedState)
            return false;
        if (socket.waitForReadyRead(kWaitStepMs))
            head += socket.readAll();
    }
    return true;
}

}  // namespace

// Lets the socket's buffer drain below `below` bytes; false once the client is gone.
bool FloodServer::_drain(QTcpSocket &socket, qint64 below, const QDeadlineTimer &deadline,
                         const std::function<void()> &count)
{
    // Measures the time since the buffer last shrank. Any progress restarts it, so _held turns
    // true after heldAfterMs without progress and false again when bytes move.
    QElapsedTimer still;
    still.start();
    while (socket.bytesToWrite() > below) {
        if (_stop.load() || deadline.hasExpired() || socket.state() != QAbstractSocket::ConnectedState)
            return false;
        const qint64 before = socket.bytesToWrite();
        // The worker runs no event loop, so this call is also what gets the buffered bytes written
        // out.
        socket.waitForBytesWritten(kWaitStepMs);
        count();
        if (socket.bytesToWrite() < before)
            still.restart();
        _held.store(still.hasExpired(_options.heldAfterMs));
    }
    count();
    _held.store(false);
    return socket.state() == QAbstractSocket::ConnectedState;
}

FloodServer::FloodServer(const Options &options) : _options(options)
{
    std::promise<quint16> listening;
    std::future<quint16> port = listening.get_future();
    _thread = std::thread([this, &listening] { _serve(listening); });
    // Blocks until the worker has tried to listen, which also keeps the local promise alive until
    // its value is set.
    _port = port.get();
    if (_port == 0) {
        // The destructor does not run when a constructor throws, and destroying a std::thread that
        // is still joinable ends the program, so the join has to come first.
        _thread.join();
        throw std::runtime_error("FloodServer: cannot listen on 127.0.0.1");
    }
}

FloodServer::~FloodServer()
{
    _stop.store(true);
    _thread.join();
}

QString FloodServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(_port);
}

void FloodServer::_serve(std::promise<quint16> &listening)
{
    // Created here because Qt's sockets must be used from the thread they live in.
    QTcpServer server;
    const bool listens = server.listen(QHostAddress(QHostAddress::LocalHost), 0);
    listening.set_value(listens ? server.serverPort() : 0);  // gone from here on
    if (!listens)
        return;
    while (!_stop.load()) {
        if (!server.waitForNewConnection(kWaitStepMs))
            continue;
        std::unique_ptr<QTcpSocket> socket(server.nextPendingConnection());
        // A small kernel buffer on this side, so what it counts as taken is near what the client read.
        socket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, kKernelBuffer);
        // Starts at the accept, so reading the request, waiting for release() and sending the body
        // share one time limit.
        const QDeadlineTimer deadline(_options.maxMs);
        if (!readRequestHead(*socket, deadline))
            continue;
        _requested.store(true);
        while (!_released.load() && !_stop.load() && !deadline.hasExpired())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        _answer(*socket, deadline);
        _ended.store(true);
        socket->disconnectFromHost();
        if (socket->state() != QAbstractSocket::UnconnectedState)
            socket->waitForDisconnected(kWaitStepMs);
    }
}

void FloodServer::_answer(QTcpSocket &socket, const QDeadlineTimer &deadline)
{
    const bool chunked = _options.framing == Framing::Chunked;
    socket.write(QByteArray("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n")
                 + (chunked ? "Transfer-Encoding: chunked\r\n\r\n" : "Connection: close\r\n\r\n"));
    const QByteArray piece(kPiece, 'x');
    // Totals from earlier connections are the base, so bytesSent() adds up over all requests.
    const qint64 before = _sent.load();
    qint64 queued = 0;  // body bytes handed to the socket
    // What went out: the socket still holds the rest (and a few bytes of
    // chunk heads). A socket whose client went away has dropped it.
    const auto count = [&] {
        if (socket.state() == QAbstractSocket::ConnectedState)
            _sent.store(before + qMax<qint64>(0, queued - socket.bytesToWrite()));
    };
    while (queued < _options.bodyBytes && _drain(socket, kQueued, deadline, count)) {
        // The last piece may be short: a body of 1572864 bytes goes out as 1048576 and then
        // 524288, with chunk sizes written in hex as 100000 and 80000.
        const qint64 n = qMin(kPiece, _options.bodyBytes - queued);
        if (chunked)
            socket.write(QByteArray::number(n, 16) + "\r\n");
        socket.write(piece.constData(), n);
        if (chunked)
            socket.write("\r\n");
        queued += n;
    }
    // The closing zero chunk is written for a complete body alone, so a chunked client can tell
    // one that was cut short.
    if (queued == _options.bodyBytes) {
        if (chunked)
            socket.write("0\r\n\r\n");
        _drain(socket, 0, deadline, count);
    }
    count();
}

void FloodServer::waitWhileFlowing() const
{
    while (!_held.load() && !_ended.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}
