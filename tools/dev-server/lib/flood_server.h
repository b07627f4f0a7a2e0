#pragma once

#include <QString>
#include <QtGlobal>

#include <atomic>
#include <functional>
#include <future>
#include <thread>

class QDeadlineTimer;
class QTcpSocket;

// A loopback HTTP server that answers every request with one long body sent
// from a thread of its own, as fast as the connection takes it: a server that
// floods its client, whatever the client's own thread is doing. The body of a
// request goes out once released. It stops by itself at its byte cap or its
// time cap, or when the client goes away.
class FloodServer {
public:
    enum class Framing {
        Chunked,  // chunked transfer encoding, no length
        UntilClose,  // no length, the body ends when the connection closes
    };
    struct Options {
        Framing framing = Framing::Chunked;
        // The whole body, after which it ends properly.
        qint64 bodyBytes = qint64(256) << 20;
        // How long one connection is served at most.
        int maxMs = 20000;
        // The client counts as held up when it takes nothing for this long.
        int heldAfterMs = 500;
    };

    explicit FloodServer(const Options &options);
    ~FloodServer();
    FloodServer(const FloodServer &) = delete;
    FloodServer &operator=(const FloodServer &) = delete;

    QString baseUrl() const;
    // Body bytes the connections took so far: sent, or waiting in the
    // kernel's buffers on either side.
    qint64 bytesSent() const { return _sent.load(); }
    // A request has come (its body waits for release()).
    bool hasRequest() const { return _requested.load(); }
    void release() { _released.store(true); }
    // Blocks the calling thread while a body flows: until the client takes
    // nothing more for heldAfterMs, or a body has ended.
    void waitWhileFlowing() const;

private:
    void _serve(std::promise<quint16> &listening);
    void _answer(QTcpSocket &socket, const QDeadlineTimer &deadline);
    bool _drain(QTcpSocket &socket, qint64 below, const QDeadlineTimer &deadline, const std::function<void()> &count);

    const Options _options;
    std::atomic<qint64> _sent{0};
    std::atomic<bool> _stop{false};
    std::atomic<bool> _requested{false};
    std::atomic<bool> _released{false};
    std::atomic<bool> _held{false};
    std::atomic<bool> _ended{false};
    quint16 _port = 0;
    std::thread _thread;
};
