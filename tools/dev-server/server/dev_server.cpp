/*
 * Joins the store, the router and the API classes into one server and puts a scripting layer in
 * front of them for tests. A request is recorded, then held against the scripts, and goes to the
 * router only if no scripted reply answers it. The API classes work on one shared store, which is
 * loaded from the data file on construction and written back after routed requests other than GET
 * and HEAD.
 */
#include "dev_server.h"
#include "ai_api.h"
#include "money_api.h"
#include "people_api.h"

#include <QDebug>

#include <algorithm>

namespace {
constexpr qsizetype kMaxRecordedRequests = 10000;
}

DevServer::DevServer(Options options, QObject *parent)
    : QObject(parent),
      _options(options),
      _router(_store),
      _auth(_store, options.testMode),
      _sync(_store),
      _tasks(_store),
      _collections(_store)
{
    // On equally literal patterns the router keeps the first route added, so the order of these
    // calls is part of the behaviour.
    _app.addRoutes(_router);
    _auth.addRoutes(_router);
    AiApi::addRoutes(_router, _store);
    _sync.addRoutes(_router);
    _tasks.addRoutes(_router);  // before the collections: its /tasks routes win
    PeopleApi::addRoutes(_router, _store);
    MoneyApi::addRoutes(_router, _store);  // before the collections: its routes win
    _collections.addRoutes(_router);
    // Amounts the money routes could not add up are refused where they are written.
    _collections.setWriteCheck(&MoneyApi::unsummableWrite);
    _sync.setWriteCheck(&MoneyApi::unsummableWrite);
    _http.setHandler([this](const RestRequest &r) { return handle(r); });
    if (!_options.dataFile.isEmpty()) {
        _stateFile.emplace(_options.dataFile);
        // Fills the existing store object in place, so the references that the router and the
        // collections took to it stay valid.
        if (const std::optional<QJsonObject> state = _stateFile->load())
            _store.restore(*state);
    }
}

void DevServer::persist()
{
    if (!_stateFile)
        return;
    try {
        _stateFile->save(_store.snapshot());
    } catch (const std::exception &e) {
        // A failed write is only logged and the reply still goes out. Each save writes the whole
        // state, so the next one that succeeds makes up for it.
        qWarning().noquote() << "quillmoss-dev-server: cannot write" << _stateFile->path() << ":" << e.what();
    }
}

quint16 DevServer::start(quint16 port)
{
    return _http.start(port);
}

void DevServer::script(const QByteArray &method, const QString &path, const RestReply &reply, int times)
{
    addScript({method, path, reply, times, false});
}

void DevServer::delay(const QByteArray &method, const QString &path, int ms, int times)
{
    RestReply r;
    r.delayMs = ms;
    addScript({method, path, r, times, true});
}

void DevServer::addScript(Script script)
{
    // handle() counts down only positive numbers, so a script stored with 0 would stay for good.
    if (script.times == 0)
        return;
    // Standing scripts are replaced in place and keep their rank in the order. Scripted replies
    // and delays do not replace each other, and counted scripts are simply queued.
    if (script.times < 0) {
        for (auto &s : _scripts) {
            if (s.times < 0 && s.delayOnly == script.delayOnly && s.method == script.method && s.path == script.path) {
                s = std::move(script);
                return;
            }
        }
    }
    _scripts.append(std::move(script));
}

bool DevServer::pathMatches(const QString &pattern, const QString &path)
{
    if (pattern.endsWith(QLatin1Char('*')))
        return path.startsWith(pattern.chopped(1));
    return pattern == path;
}

QList<RestRequest> DevServer::requestsTo(const QByteArray &method, const QString &path) const
{
    QList<RestRequest> out;
    for (const auto &r : _requests) {
        if (r.method == method && pathMatches(path, r.path))
            out.append(r);
    }
    return out;
}

RestReply DevServer::handle(const RestRequest &request)
{
    // Drops the oldest 1,000 at once, so a full list is not shifted on every request.
    if (_requests.size() >= kMaxRecordedRequests)
        _requests.remove(0, kMaxRecordedRequests / 10);
    _requests.append(request);

    int delayMs = 0;
    for (qsizetype i = 0; i < _scripts.size(); ++i) {
        Script &s = _scripts[i];
        if (s.method != request.method || !pathMatches(s.path, request.path))
            continue;
        // Once a delay is set, further delays are passed over without using up their counts.
        if (s.delayOnly && delayMs > 0)
            continue;
        // Copied first, because removeAt() below may take away the script that `s` refers to.
        const RestReply reply = s.reply;
        const bool delayOnly = s.delayOnly;
        // Stepping back makes up for the loop's increment; otherwise the script that moves into
        // this slot would be skipped.
        if (s.times > 0 && --s.times == 0)
            _scripts.removeAt(i--);
        if (!delayOnly) {
            RestReply scripted = reply;
            // The longer wait wins and they are not added up: a 200 ms reply behind a 500 ms delay
            // waits 500 ms. Returning here skips both the router and the save.
            scripted.delayMs = std::max(scripted.delayMs, delayMs);
            return scripted;
        }
        delayMs = reply.delayMs;
    }
    RestReply reply = _router.dispatch(request);
    reply.delayMs = std::max(reply.delayMs, delayMs);
    // Reads change nothing worth keeping (verification codes are not kept).
    if (request.method != "GET" && request.method != "HEAD")
        persist();
    return reply;
}

QString DevServer::userIdFor(const QString &username)
{
    const DevUser *u = _store.userByUsername(username);
    return u ? u->id : QString();
}

QString DevServer::addUser(const QString &username, const QString &password)
{
    return _store.addUser(username, password).id;
}

QString DevServer::tokenFor(const QString &userId)
{
    return _store.issueToken(userId);
}

QJsonArray DevServer::records(const QString &userId, const QString &table) const
{
    QJsonArray out;
    for (const auto &r : _store.records(userId, table))
        out.append(r);
    return out;
}

QJsonObject DevServer::addRecord(const QString &userId, const QString &table, const QJsonObject &fields)
{
    return _store.insertRecord(userId, table, fields);
}
