#pragma once

#include "rest_server.h"

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

class DevStore;

// What a route handler gets: the request, the signed-in user (empty on public
// routes) and the values of the pattern's "{name}" segments.
struct DevContext {
    const RestRequest &request;
    QString userId;
    QString token;
    QHash<QString, QString> params;

    QString param(const QString &name) const { return params.value(name); }
};

// Vets a write before it goes into `store`: the user, the table, the row's id
// ("" for a new row) and the fields sent give the detail of a refusal, or "" to
// let it go ahead.
using DevWriteCheck = std::function<QString(const DevStore &store, const QString &userId, const QString &table,
                                            const QString &id, const QJsonObject &fields)>;

// Routes by method and path pattern ("/persons/{id}"; a trailing slash does not
// matter). The most literal pattern wins, so "/tasks/quadrants" beats
// "/tasks/{id}" whatever the order of registration. Signed routes need
// "Authorization: Bearer <token>" of a live session.
class DevRouter {
public:
    using Handler = std::function<RestReply(const DevContext &)>;
    enum class Access { Public, Signed };

    explicit DevRouter(DevStore &store) : _store(store) {}

    void add(const QByteArray &method, const QString &pattern, Handler handler, Access access = Access::Signed);
    RestReply dispatch(const RestRequest &request) const;

private:
    struct Route {
        QByteArray method;
        QStringList segments;
        int literals = 0;
        Handler handler;
        Access access;
    };
    static QStringList splitPath(const QByteArray &rawPath);
    static bool match(const Route &route, const QStringList &segments, QHash<QString, QString> &params);

    DevStore &_store;
    QList<Route> _routes;
};

// Reply helpers shared by the API classes.
namespace devapi {

RestReply json(int status, const QJsonValue &body);
// An error reply {"detail": text}.
RestReply error(int status, const QString &detail);
// Parses the body as a JSON object; false for anything else (an empty body too).
bool readObject(const RestRequest &request, QJsonObject &out);
// The value as text, "" for anything that is not a string.
QString text(const QJsonObject &object, const QString &key);

// Sorts rows stably by a key worked out once per row: reading it inside the
// comparison repeats the lookups and conversions n log n times.
template <typename KeyOf, typename Less>
void sortByKey(QList<QJsonObject> &rows, KeyOf keyOf, Less less)
{
    using Key = decltype(keyOf(rows.front()));
    std::vector<std::pair<Key, qsizetype>> keys;
    keys.reserve(size_t(rows.size()));
    for (qsizetype i = 0; i < rows.size(); ++i)
        keys.emplace_back(keyOf(rows[i]), i);
    std::stable_sort(keys.begin(), keys.end(),
                     [&less](const auto &a, const auto &b) { return less(a.first, b.first); });
    QList<QJsonObject> sorted;
    sorted.reserve(rows.size());
    for (const auto &key : keys)
        sorted.append(std::move(rows[key.second]));
    rows = std::move(sorted);
}

}  // namespace devapi
