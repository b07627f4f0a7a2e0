/*
 * Finds the handler for a request and runs it. Registered patterns and request paths are cut into
 * segments by the same function, so both compare piece by piece, and the best match goes on to the
 * token check if its access asks for one. The handler then gets a context with the request, the
 * user and the pattern's values. The devapi helpers build JSON replies and read JSON bodies; the
 * router's own refusals go through them too.
 */
#include "dev_router.h"

#include "dev_store.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

void DevRouter::add(const QByteArray &method, const QString &pattern, Handler handler, Access access)
{
    Route route;
    route.method = method;
    route.segments = splitPath(pattern.toUtf8());
    // The score that ranks matching routes: "/persons/{id}" gets 1, as only "persons" is literal.
    for (const auto &s : route.segments) {
        if (!s.startsWith(QLatin1Char('{')))
            ++route.literals;
    }
    route.handler = std::move(handler);
    route.access = access;
    _routes.append(std::move(route));
}

RestReply DevRouter::dispatch(const RestRequest &request) const
{
    const QStringList segments = splitPath(request.rawPath);
    const Route *best = nullptr;
    QHash<QString, QString> bestParams;
    bool pathKnown = false;
    for (const auto &route : _routes) {
        QHash<QString, QString> params;
        if (!match(route, segments, params))
            continue;
        // Set before the method is compared, so a known path asked with the wrong method ends in
        // 405 rather than 404.
        pathKnown = true;
        if (route.method != request.method)
            continue;
        // The strict comparison keeps the earlier route on a tie, so between equally literal
        // patterns the order of registration decides.
        if (!best || route.literals > best->literals) {
            best = &route;
            bestParams = std::move(params);
        }
    }
    if (!best)
        return pathKnown ? devapi::error(405, QStringLiteral("Method Not Allowed"))
                         : devapi::error(404, QStringLiteral("Not Found"));

    DevContext context{request, {}, {}, bestParams};
    if (best->access == Access::Signed) {
        const QByteArray auth = request.header("Authorization");
        const QByteArray scheme = "Bearer ";
        if (auth.size() > scheme.size() && auth.left(scheme.size()).compare(scheme, Qt::CaseInsensitive) == 0) {
            context.token = QString::fromLatin1(auth.mid(scheme.size()).trimmed());
            if (const auto session = _store.session(context.token))
                context.userId = session->userId;
        }
        // One reply for a missing header, another scheme, an empty token and a token without a
        // live session.
        if (context.userId.isEmpty())
            return devapi::error(401, QStringLiteral("登录状态已失效，请重新登录"));
    }
    return best->handler(context);
}

QStringList DevRouter::splitPath(const QByteArray &rawPath)
{
    QStringList out;
    for (const QByteArray &part : rawPath.split('/')) {
        // Decoding comes after the split, so an encoded slash ("%2F") stays inside its segment.
        // Dropping empty parts makes "/persons/" and "/persons" equal.
        if (!part.isEmpty())
            out.append(QUrl::fromPercentEncoding(part));
    }
    return out;
}

bool DevRouter::match(const Route &route, const QStringList &segments, QHash<QString, QString> &params)
{
    if (route.segments.size() != segments.size())
        return false;
    for (qsizetype i = 0; i < segments.size(); ++i) {
        const QString &p = route.segments[i];
        // Values are stored even if a later segment fails to match, so dispatch() passes a fresh
        // hash for each route.
        if (p.startsWith(QLatin1Char('{')) && p.endsWith(QLatin1Char('}')))
            params.insert(p.mid(1, p.size() - 2), segments[i]);
        else if (p != segments[i])
            return false;
    }
    return true;
}

namespace devapi {

RestReply json(int status, const QJsonValue &body)
{
    QByteArray bytes;
    // A body that is neither array nor object goes out as {}, since toObject() gives an empty
    // object for it.
    if (body.isArray())
        bytes = QJsonDocument(body.toArray()).toJson(QJsonDocument::Compact);
    else
        bytes = QJsonDocument(body.toObject()).toJson(QJsonDocument::Compact);
    return RestReply::json(status, bytes);
}

RestReply error(int status, const QString &detail)
{
    return json(status, QJsonObject{{QStringLiteral("detail"), detail}});
}

bool readObject(const RestRequest &request, QJsonObject &out)
{
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(request.body, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    out = doc.object();
    return true;
}

QString text(const QJsonObject &object, const QString &key)
{
    const QJsonValue v = object.value(key);
    return v.isString() ? v.toString() : QString();
}

}  // namespace devapi
