#include "support/fake_server.h"

#include "support/loopback_tls.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>

#include <stdexcept>

QByteArray toJsonBytes(const QJsonValue &value)
{
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    // Scalars: wrap in an array and strip the brackets.
    QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return text.mid(1, text.size() - 2);
}

RestReply redirectReply(int status, const QByteArray &location)
{
    RestReply reply;
    reply.raw = [status, location](QTcpSocket *socket) {
        socket->write("HTTP/1.1 " + QByteArray::number(status) + " Redirect\r\nLocation: " + location
                      + "\r\nContent-Length: 0\r\n\r\n");
    };
    return reply;
}

FakeServer::FakeServer(QObject *parent) : FakeServer(Listen{}, parent) {}

FakeServer::FakeServer(const Listen &listen, QObject *parent) : QObject(parent)
{
    _server.setHandler([this](const RestRequest &r) { return dispatch(r); });
    if (listen.tls)
        _server.useTls(test::loopbackServerTls());
    if (_server.start(0, listen.address) == 0)
        throw std::runtime_error("FakeServer: cannot listen on " + listen.address.toString().toStdString());
}

void FakeServer::on(const QByteArray &method, const QString &path, const RestReply &reply)
{
    onHandler(method, path, [reply](const RestRequest &) { return reply; });
}

void FakeServer::onJson(const QByteArray &method, const QString &path, int status, const QJsonValue &body)
{
    on(method, path, RestReply::json(status, toJsonBytes(body)));
}

void FakeServer::onHandler(const QByteArray &method, const QString &path, RestServer::Handler handler)
{
    for (auto &route : _standing) {
        if (route.method == method && route.path == path) {
            route.handler = std::move(handler);
            return;
        }
    }
    _standing.append({method, path, std::move(handler)});
}

void FakeServer::enqueue(const QByteArray &method, const QString &path, const RestReply &reply)
{
    _queued.append({method, path, [reply](const RestRequest &) { return reply; }});
}

void FakeServer::enqueueJson(const QByteArray &method, const QString &path, int status, const QJsonValue &body)
{
    enqueue(method, path, RestReply::json(status, toJsonBytes(body)));
}

QList<RestRequest> FakeServer::requestsTo(const QByteArray &method, const QString &path) const
{
    QList<RestRequest> out;
    for (const auto &r : _requests) {
        if (matches({method, path, {}}, r))
            out.append(r);
    }
    return out;
}

QJsonObject FakeServer::jsonBody(const RestRequest &request)
{
    return QJsonDocument::fromJson(request.body).object();
}

bool FakeServer::matches(const Route &route, const RestRequest &request)
{
    if (route.method != request.method)
        return false;
    if (route.path.endsWith(QLatin1Char('*')))
        return request.path.startsWith(route.path.chopped(1));
    return route.path == request.path;
}

RestReply FakeServer::dispatch(const RestRequest &request)
{
    _requests.append(request);
    for (qsizetype i = 0; i < _queued.size(); ++i) {
        if (matches(_queued[i], request)) {
            const Route route = _queued.takeAt(i);
            return route.handler(request);
        }
    }
    for (const auto &route : _standing) {
        if (matches(route, request))
            return route.handler(request);
    }
    return RestReply::json(404, R"({"detail":"not scripted"})");
}
