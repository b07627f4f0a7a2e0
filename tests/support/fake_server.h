#pragma once

#include "rest_server.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QObject>

#include <functional>

// A scripted REST server on 127.0.0.1 for tests: replies per method and path,
// every request recorded. A path ending in "*" matches every path with that prefix.
// Unscripted requests get 404 {"detail":"not scripted"}.
class FakeServer : public QObject {
    Q_OBJECT
public:
    // Where it listens: 127.0.0.1 over plain HTTP unless told.
    struct Listen {
        QHostAddress address = QHostAddress(QHostAddress::LocalHost);
        // HTTPS with the loopback test certificate (support/loopback_tls.h).
        bool tls = false;
    };

    explicit FakeServer(QObject *parent = nullptr);
    explicit FakeServer(const Listen &listen, QObject *parent = nullptr);

    QString baseUrl() const { return _server.baseUrl(); }
    quint16 port() const { return _server.port(); }

    // The reply for every matching request (replaces an earlier one).
    void on(const QByteArray &method, const QString &path, const RestReply &reply);
    void onJson(const QByteArray &method, const QString &path, int status, const QJsonValue &body);
    void onHandler(const QByteArray &method, const QString &path, RestServer::Handler handler);
    // A one-shot reply, used before the standing ones, in the order queued.
    void enqueue(const QByteArray &method, const QString &path, const RestReply &reply);
    void enqueueJson(const QByteArray &method, const QString &path, int status, const QJsonValue &body);

    const QList<RestRequest> &requests() const { return _requests; }
    QList<RestRequest> requestsTo(const QByteArray &method, const QString &path) const;
    int count(const QByteArray &method, const QString &path) const { return requestsTo(method, path).size(); }
    void clearRequests() { _requests.clear(); }

    // The JSON body of a recorded request (an object; empty when not one).
    static QJsonObject jsonBody(const RestRequest &request);

private:
    struct Route {
        QByteArray method;
        QString path;
        RestServer::Handler handler;
    };
    static bool matches(const Route &route, const RestRequest &request);
    RestReply dispatch(const RestRequest &request);

    RestServer _server;
    QList<Route> _standing;
    QList<Route> _queued;
    QList<RestRequest> _requests;
};

QByteArray toJsonBytes(const QJsonValue &value);

// A redirect to `location` (an absolute URL or a path).
RestReply redirectReply(int status, const QByteArray &location);
