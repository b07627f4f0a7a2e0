#include "services/http_client.h"

#include "config/server_config.h"
#include "platform/app_timer.h"
#include "services/network_pool.h"
#include "services/request_scope.h"
#include "services/server_reachability.h"
#include "utils/json/exceptions.h"

#include <QCoro/QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

namespace {

struct ReplyDeleter {
    void operator()(QNetworkReply *reply) const
    {
        if (reply)
            reply->deleteLater();
    }
};
using ReplyPtr = std::unique_ptr<QNetworkReply, ReplyDeleter>;

QNetworkReply *start(QNetworkAccessManager &network, const QByteArray &method, const QUrl &url,
                     const HttpHeaders &headers, const QByteArray &body)
{
    QNetworkRequest request(url);
    for (const auto &h : headers)
        request.setRawHeader(h.first, h.second);
    // Redirects are followed in send(), not by Qt: Qt would carry the headers
    // and a 307's body to any host a redirect names.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    if (body.isEmpty() && method != "POST" && method != "PUT" && method != "PATCH")
        return network.sendCustomRequest(request, method);
    return network.sendCustomRequest(request, method, body);
}

// What ends a request before its answer: its limit for the whole exchange,
// redirects included; the server's silence when the caller set no limit of
// its own, started again whenever the hop under way moves; and its owner
// going. Each aborts the hop under way.
class RequestEnd {
public:
    RequestEnd(int wholeMs, int idleMs, const RequestScope::Owner &owner)
        : _wholeMs(wholeMs), _idleMs(idleMs), _owner(owner.object()), _hadOwner(owner.isOwned())
    {
        _whole.setSingleShot(true);
        _idle.setSingleShot(true);
        QObject::connect(&_whole, &AppTimer::timeout, [this] { _end(Why::whole); });
        QObject::connect(&_idle, &AppTimer::timeout, [this] { _end(Why::idle); });
        _whole.start(_wholeMs);
        // Queued: the request ends from the event loop, not inside the owner's destructor.
        if (_owner)
            QObject::connect(
                _owner, &QObject::destroyed, &_context, [this] { _end(Why::owner); }, Qt::QueuedConnection);
    }

    // The hop under way; its connections end with `scope`.
    void watch(QNetworkReply *reply, const QObject *scope)
    {
        _current = reply;
        if (_idleMs <= 0)
            return;
        const auto moved = [this] { _idle.start(_idleMs); };
        QObject::connect(reply, &QNetworkReply::metaDataChanged, scope, moved);
        QObject::connect(reply, &QNetworkReply::readyRead, scope, moved);
        QObject::connect(reply, &QNetworkReply::uploadProgress, scope, moved);
        moved();
    }

    // Ended because its owner went: neither an answer nor a failure to reach the server.
    bool cancelled() const { return _why == Why::owner || (_why == Why::none && _hadOwner && !_owner); }

    void throwIfEnded() const
    {
        switch (_why) {
        case Why::none:
            if (_hadOwner && !_owner)
                throw CancelledError(QStringLiteral("the request's owner went before its answer"));
            return;
        case Why::whole:
            throw TimeoutError(QStringLiteral("no reply within %1 ms").arg(_wholeMs));
        case Why::idle:
            throw TimeoutError(QStringLiteral("the server sent nothing for %1 ms").arg(_idleMs));
        case Why::owner:
            throw CancelledError(QStringLiteral("the request's owner went before its answer"));
        }
    }

private:
    enum class Why { none, whole, idle, owner };

    void _end(Why why)
    {
        if (_why != Why::none)
            return;
        _why = why;
        if (_current)
            _current->abort();
    }

    const int _wholeMs;
    const int _idleMs;
    const QPointer<const QObject> _owner;
    const bool _hadOwner;  // a request sent for an owner ends with it, or at once when it went
    AppTimer _whole;
    AppTimer _idle;
    QObject _context;  // the owner's connection ends with the request
    QPointer<QNetworkReply> _current;
    Why _why = Why::none;
};

// A reply's body, taken from the reply as it comes so that Qt's network
// thread, which reads no further ahead than the reply's buffer, goes on; once
// the body runs over its limit, or its declared length does, nothing more is
// taken and the reply is aborted.
class BoundedBody {
public:
    BoundedBody(QNetworkReply &reply, qint64 maxBytes, const QObject *scope) : _reply(reply), _maxBytes(maxBytes)
    {
        // Without a bound, a server that floods its reply outruns this thread:
        // Qt holds back readyRead while more data are queued, and reads on
        // meanwhile. One byte over a small limit tells that the body is too long.
        reply.setReadBufferSize(std::min(maxBytes + 1, HttpClient::readBufferBytes));
        QObject::connect(&reply, &QNetworkReply::metaDataChanged, scope, [this] {
            _check();
            _reserve();
        });
        QObject::connect(&reply, &QNetworkReply::readyRead, scope, [this] { _read(); });
    }

    // Takes the rest of a finished reply; false when the body is over the limit.
    bool finish()
    {
        _read();
        return !_oversized;
    }
    QByteArray take() { return std::exchange(_body, {}); }

    // Less body than the server declared: the connection ended early, however
    // Qt reported the close. A coded body's length is that of the coded bytes,
    // and a 204 or 304 declares a length it does not send.
    bool cutShort(int status) const
    {
        const QVariant length = _reply.header(QNetworkRequest::ContentLengthHeader);
        const QByteArray coding = _reply.rawHeader("Content-Encoding").trimmed().toLower();
        return length.isValid() && (coding.isEmpty() || coding == "identity") && status != 204 && status != 304
            && _body.size() < length.toLongLong();
    }

private:
    void _read()
    {
        if (_oversized)
            return;
        _body += _reply.read(_maxBytes + 1 - _body.size());
        _check();
    }

    // A declared length is taken at its word for the room, so the body is not
    // grown (and copied) piece by piece.
    void _reserve()
    {
        const QVariant length = _reply.header(QNetworkRequest::ContentLengthHeader);
        if (!_oversized && length.isValid())
            _body.reserve(length.toLongLong());
    }

    void _check()
    {
        const QVariant length = _reply.header(QNetworkRequest::ContentLengthHeader);
        if (_oversized || (_body.size() <= _maxBytes && (!length.isValid() || length.toLongLong() <= _maxBytes)))
            return;
        _oversized = true;
        _body.clear();
        // Not from inside Qt's own signal.
        QMetaObject::invokeMethod(&_reply, &QNetworkReply::abort, Qt::QueuedConnection);
    }

    QNetworkReply &_reply;
    const qint64 _maxBytes;
    QByteArray _body;
    bool _oversized = false;
};

// A reply that broke off on the way (the connection lost, a broken transfer)
// is no answer, even when its status line came through. Qt numbers its
// network and proxy errors below the content errors that HTTP statuses give.
bool brokeOff(QNetworkReply::NetworkError error)
{
    return (error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied)
        || error == QNetworkReply::ProtocolFailure;
}

// Where a redirect goes next, or none when the reply is the answer. The
// method and the body change as browsers change them.
std::optional<QUrl> nextHop(int code, const QUrl &url, const QByteArray &location, int redirects, QByteArray &method,
                            QByteArray &body)
{
    const std::optional<QUrl> next = HttpClient::redirectTarget(code, url, location);
    if (!next)
        return std::nullopt;
    // The headers carry the token and a 307's body the password: they
    // go nowhere but the server, and each hop is checked as the first was.
    if (!ServerConfig::isAllowed(*next) || !ServerConfig::isServerOrigin(*next))
        throw NetworkError(QStringLiteral("refused a redirect away from the server to %1")
                               .arg(next->toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery)));
    if (redirects == HttpClient::maxRedirects)
        throw NetworkError(QStringLiteral("more than %1 redirects").arg(HttpClient::maxRedirects));
    // As browsers do: a 303, and a 301 or 302 after a POST, go on as a GET without the body.
    if (code == 303 || ((code == 301 || code == 302) && method == "POST")) {
        method = "GET";
        body.clear();
    }
    return next;
}

HttpResponse responseOf(const QNetworkReply &reply, int status, QByteArray body)
{
    HttpResponse response;
    response.status = status;
    response.body = std::move(body);
    response.headers = reply.rawHeaderPairs();
    return response;
}

// One request, its redirects included, on a network manager of its own: a
// reply that holds that manager's thread holds back no other request.
QCoro::Task<HttpResponse> exchange(HttpRequest request, RequestScope::Owner owner)
{
    if (!ServerConfig::isAllowed(request.url))
        throw NetworkError(QStringLiteral("refused an insecure or invalid URL"));

    NetworkPool::Lease lease;
    ServerReachability &reachability = ServerReachability::instance();
    const quint64 epoch = reachability.epoch();
    const bool ownLimit = request.timeoutMs > 0;
    RequestEnd end(ownLimit ? request.timeoutMs : HttpClient::defaultTimeoutMs,
                   ownLimit ? 0 : HttpClient::idleTimeoutMs, owner);

    QUrl url = request.url;
    QByteArray method = request.method;
    QByteArray body = request.body;
    for (int redirects = 0;; ++redirects) {
        end.throwIfEnded();
        ReplyPtr reply(start(lease.manager(), method, url, request.headers, body));
        QObject scope;  // the connections below end with this hop
        end.watch(reply.get(), &scope);
        BoundedBody received(*reply, request.maxBodyBytes, &scope);

        if (!reply->isFinished())
            co_await qCoro(reply.get()).waitForFinished();
        // Any status is an answer: what waits for the server to come back hears it.
        if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
            reachability.noteAnswered(epoch);
        else if (!end.cancelled())
            reachability.noteUnanswered(epoch);

        end.throwIfEnded();
        if (!received.finish())
            throw FormatError(QStringLiteral("the reply body is over %1 bytes").arg(request.maxBodyBytes));
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!status.isValid() || brokeOff(reply->error()))
            throw NetworkError(reply->errorString());
        if (received.cutShort(status.toInt()))
            throw NetworkError(QStringLiteral("the reply ended before its declared length"));

        if (const std::optional<QUrl> next =
                nextHop(status.toInt(), url, reply->rawHeader("Location"), redirects, method, body)) {
            url = *next;
            continue;
        }

        HttpResponse response = responseOf(*reply, status.toInt(), received.take());
        // It ended by itself: its manager serves the next request.
        lease.keep();
        co_return response;
    }
}

}  // namespace

QByteArray HttpResponse::header(const QByteArray &name) const
{
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return {};
}

std::optional<QUrl> HttpClient::redirectTarget(int status, const QUrl &from, const QByteArray &location)
{
    const bool redirect = status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
    if (!redirect || location.isEmpty())
        return std::nullopt;
    return from.resolved(QUrl::fromEncoded(location, QUrl::StrictMode));
}

QCoro::Task<HttpResponse> HttpClient::send(QByteArray method, QUrl url, HttpHeaders headers, QByteArray body,
                                           int timeoutMs, qint64 maxBodyBytes)
{
    HttpRequest request;
    request.method = std::move(method);
    request.url = std::move(url);
    request.headers = std::move(headers);
    request.body = std::move(body);
    request.timeoutMs = timeoutMs;
    request.maxBodyBytes = maxBodyBytes;
    auto response = co_await send(std::move(request));
    co_return response;
}

QCoro::Task<HttpResponse> HttpClient::send(HttpRequest request)
{
    // Taken before the first wait: the scope is the caller's only until then.
    RequestScope::Owner owner = RequestScope::take();
    // Every request's outcome is known here: the response, or the failure it throws.
    HttpResponse response = co_await exchange(std::move(request), std::move(owner));
    co_return response;
}
