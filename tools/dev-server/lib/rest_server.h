#pragma once

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QSslConfiguration>
#include <QString>
#include <QUrlQuery>

#include <functional>

class QTcpSocket;

// One HTTP request as it reached the server, kept for assertions and routing.
struct RestRequest {
    QByteArray method;  // "GET", "POST", ...
    QString path;  // decoded path, e.g. "/persons/a b"
    QByteArray rawPath;  // path as sent, still percent-encoded
    QUrlQuery query;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    QByteArray header(const QByteArray &name) const;  // case-insensitive, "" when absent
    QString queryValue(const QString &key) const;  // fully decoded, "" when absent
    bool hasQueryKey(const QString &key) const;
};

// What the server sends back. `delayMs` holds the reply back; `drop` closes the
// connection without any reply (a transport failure for the client).
struct RestReply {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    int delayMs = 0;
    bool drop = false;
    // Takes the connection over and writes the whole reply itself (status line,
    // headers and body), for replies that are streamed, paced or cut short.
    std::function<void(QTcpSocket *)> raw;

    static RestReply json(int status, const QByteArray &body);
    static RestReply empty(int status);
};

// A loopback HTTP server that hands every request to one handler.
class RestServer : public QAbstractHttpServer {
    Q_OBJECT
public:
    using Handler = std::function<RestReply(const RestRequest &)>;

    explicit RestServer(QObject *parent = nullptr);

    void setHandler(Handler handler) { _handler = std::move(handler); }
    // Serves HTTPS with this certificate and key from the next start() on.
    void useTls(const QSslConfiguration &configuration);
    // Listens on `address` (127.0.0.1 unless told); port 0 picks a free one.
    // Returns the port, 0 on failure.
    quint16 start(quint16 port = 0, const QHostAddress &address = QHostAddress(QHostAddress::LocalHost));
    quint16 port() const { return _port; }
    QString baseUrl() const;

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    Handler _handler;
    QHostAddress _address;
    quint16 _port = 0;
    bool _tls = false;
};
