#pragma once

#include "app_api.h"
#include "auth_api.h"
#include "collection_api.h"
#include "dev_router.h"
#include "dev_state_file.h"
#include "dev_store.h"
#include "rest_server.h"
#include "sync_api.h"
#include "tasks_api.h"

#include <QJsonArray>
#include <QList>
#include <QObject>

#include <optional>

struct DevServerOptions {
    // Test mode echoes verification codes in replies. Never for a server that
    // people use: anyone who asks for a code would get it.
    bool testMode = false;
    // A SQLite file that keeps the state across restarts; empty keeps it in
    // memory only (tests).
    QString dataFile;
};

// The app's REST API on 127.0.0.1 with in-memory state per user, optionally
// kept in a data file (loaded on construction, which then throws DatabaseError
// when the file cannot be read; written after every request that may change it). Tests can
// override any method+path with scripted replies and read every request.
class DevServer : public QObject {
    Q_OBJECT
public:
    using Options = DevServerOptions;

    explicit DevServer(Options options = {}, QObject *parent = nullptr);

    // Port 0 picks a free one. Returns the port, 0 on failure.
    quint16 start(quint16 port = 0);
    quint16 port() const { return _http.port(); }
    QString baseUrl() const { return _http.baseUrl(); }
    bool testMode() const { return _options.testMode; }

    // Answers matching requests with `reply` instead of the normal handling,
    // `times` times (-1: until cleared). A path ending in "*" matches by prefix.
    // Scripts apply in the order added; a new standing script for the same
    // method and path replaces the old one. A dropped connection (`drop`) on a
    // kept-alive connection is resent once by Qt's client, so it takes two times.
    void script(const QByteArray &method, const QString &path, const RestReply &reply, int times = -1);
    // Handles matching requests normally but holds the reply back `ms`.
    void delay(const QByteArray &method, const QString &path, int ms, int times = -1);
    void clearScripts() { _scripts.clear(); }

    // Requests received, oldest first (the most recent 10,000).
    QList<RestRequest> requests() const { return _requests; }
    QList<RestRequest> requestsTo(const QByteArray &method, const QString &path) const;
    void clearRequests() { _requests.clear(); }

    // Direct access for tests.
    DevStore &store() { return _store; }
    // The update offer and the installer downloads.
    AppApi &app() { return _app; }
    QString userIdFor(const QString &username);
    // Creates a user and returns its id.
    QString addUser(const QString &username, const QString &password);
    // A bearer token for the user, as a sign-in would give.
    QString tokenFor(const QString &userId);
    // The user's records of a table, deleted ones included.
    QJsonArray records(const QString &userId, const QString &table) const;
    QJsonObject addRecord(const QString &userId, const QString &table, const QJsonObject &fields);

private:
    struct Script {
        QByteArray method;
        QString path;
        RestReply reply;
        int times;
        bool delayOnly;
    };
    static bool pathMatches(const QString &pattern, const QString &path);
    void addScript(Script script);
    RestReply handle(const RestRequest &request);

    void persist();

    Options _options;
    std::optional<DevStateFile> _stateFile;
    RestServer _http;
    DevStore _store;
    DevRouter _router;
    AppApi _app;
    AuthApi _auth;
    SyncApi _sync;
    TasksApi _tasks;
    CollectionApi _collections;
    QList<Script> _scripts;
    QList<RestRequest> _requests;
};
