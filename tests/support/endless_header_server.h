#pragma once

#include <QString>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

// A loopback HTTP server whose "/hang" reply has a header section that never
// ends, sent from threads of its own as fast as the client takes it, whatever
// the client's own thread is doing: a misbehaving server as Qt's header reader
// meets it. Any other path is answered at once with 200 {"ok":true}, so the
// same server shows whether other requests still get through. A "/hang"
// connection is fed until stop() or until the client goes away.
class EndlessHeaderServer {
public:
    enum class Shape {
        manyLines,  // a status line, then header lines without end
        oneLongLine,  // a status line, then one header line without end
        endlessContinue,  // "100 Continue" heads without end
    };

    explicit EndlessHeaderServer(Shape shape);
    ~EndlessHeaderServer();
    EndlessHeaderServer(const EndlessHeaderServer &) = delete;
    EndlessHeaderServer &operator=(const EndlessHeaderServer &) = delete;

    QString baseUrl() const;
    // "/hang" requests that came so far.
    int hangs() const { return _hangs.load(); }
    // A "/hang" connection is being fed now.
    bool feeding() const { return _feeding.load() > 0; }
    // Ends every connection; the server answers no more.
    void stop();

private:
    void _accept();
    void _serve(int socket);
    void _feed(int socket);

    const Shape _shape;
    int _listener = -1;
    quint16 _port = 0;
    std::atomic<bool> _stop{false};
    std::atomic<int> _hangs{0};
    std::atomic<int> _feeding{0};
    std::thread _acceptor;
    std::mutex _lock;
    std::vector<std::thread> _connections;
};
