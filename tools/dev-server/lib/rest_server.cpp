/*
 * Copies an incoming Qt request into a RestRequest, hands it to the handler and turns the returned
 * RestReply into a response. A reply either takes over the socket through raw, or is sent through
 * a responder, at once or after a delay, or ends in a dropped connection. useTls has to come
 * before baseUrl is read for the scheme to be https.
 */
#include "rest_server.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

namespace {

QByteArray methodName(QHttpServerRequest::Method m)
{
    switch (m) {
    case QHttpServerRequest::Method::Get:
        return "GET";
    case QHttpServerRequest::Method::Put:
        return "PUT";
    case QHttpServerRequest::Method::Delete:
        return "DELETE";
    case QHttpServerRequest::Method::Post:
        return "POST";
    case QHttpServerRequest::Method::Head:
        return "HEAD";
    case QHttpServerRequest::Method::Options:
        return "OPTIONS";
    case QHttpServerRequest::Method::Patch:
        return "PATCH";
    default:
        return "UNKNOWN";
    }
}

}  // namespace

QByteArray RestRequest::header(const QByteArray &name) const
{
    for (const auto &h : headers) {
        // The first header with the name wins when it is repeated.
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return {};
}

QString RestRequest::queryValue(const QString &key) const
{
    return query.queryItemValue(key, QUrl::FullyDecoded);
}

bool RestRequest::hasQueryKey(const QString &key) const
{
    return query.hasQueryItem(key);
}

RestReply RestReply::json(int status, const QByteArray &body)
{
    RestReply r;
    r.status = status;
    r.body = body;
    return r;
}

RestReply RestReply::empty(int status)
{
    RestReply r;
    r.status = status;
    // With both body and content type empty, handleRequest writes the status without a body.
    // Leaving the default type in place would send an empty JSON reply instead.
    r.contentType.clear();
    return r;
}

RestServer::RestServer(QObject *parent) : QAbstractHttpServer(parent) {}

void RestServer::useTls(const QSslConfiguration &configuration)
{
    sslSetup(configuration);
    _tls = true;
}

quint16 RestServer::start(quint16 port, const QHostAddress &address)
{
    _address = address;
    // Keeps the port actually bound, which differs from the argument when that is 0.
    _port = listen(address, port);
    return _port;
}

QString RestServer::baseUrl() const
{
    return QStringLiteral("%1://%2:%3")
        .arg(_tls ? QLatin1String("https") : QLatin1String("http"), _address.toString())
        .arg(_port);
}

bool RestServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    RestRequest rec;
    rec.method = methodName(request.method());
    const QUrl url = request.url();
    rec.path = url.path(QUrl::FullyDecoded);
    // Decoding loses detail: "/a%2Fb" becomes "/a/b" in path, while rawPath still shows that the
    // slash was part of one segment.
    rec.rawPath = url.path(QUrl::FullyEncoded).toUtf8();
    // The query stays encoded while it is split, so a "%26" inside a value is not taken for a
    // separator. queryValue decodes it afterwards.
    rec.query = QUrlQuery(url.query(QUrl::FullyEncoded));
    rec.headers = request.headers();
    rec.body = request.body();

    const RestReply reply = _handler ? _handler(rec) : RestReply::json(404, R"({"detail":"no handler"})");
    // Checked first, so delayMs and drop have no effect on a raw reply, and no responder is made
    // for a socket the callback writes to itself.
    if (reply.raw) {
        reply.raw(socket);
        return true;
    }

    // A responder can be moved but not copied. The shared pointer keeps send copyable and the
    // responder alive until a delayed reply has gone out.
    auto responder = std::make_shared<QHttpServerResponder>(makeResponder(request, socket));
    // The client may leave during the delay and its socket be deleted. The guard then reads null
    // and send does nothing.
    QPointer<QTcpSocket> guard(socket);
    auto send = [responder, reply, guard]() {
        if (!guard)
            return;
        if (reply.drop) {
            guard->abort();
            return;
        }
        const auto status = static_cast<QHttpServerResponder::StatusCode>(reply.status);
        if (reply.body.isEmpty() && reply.contentType.isEmpty())
            responder->write(status);
        else
            responder->write(reply.body, reply.contentType.isEmpty() ? QByteArray("text/plain") : reply.contentType,
                             status);
    };
    if (reply.delayMs > 0)
        QTimer::singleShot(reply.delayMs, this, send);
    else
        send();
    return true;
}

void RestServer::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket)
{
    makeResponder(request, socket).write(QHttpServerResponder::StatusCode::NotFound);
}
