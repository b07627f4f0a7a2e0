#include "services/http_client.h"

#include "config/server_config.h"
#include "platform/app_timer.h"
#include "services/server_reachability.h"
#include "utils/json/exceptions.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCoro/QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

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

QNetworkReply *start(const QByteArray &method, const QUrl &url, const HttpHeaders &headers, const QByteArray &body)
{
    QNetworkRequest request(url);
    for (const auto &h : headers)
        request.setRawHeader(h.first, h.second);
    // Redirects are followed in send(), not by Qt: Qt would carry the headers
    // and a 307's body to any host a redirect names.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    if (body.isEmpty() && method != "POST" && method != "PUT" && method != "PATCH")
        return HttpClient::network().sendCustomRequest(request, method);
    return HttpClient::network().sendCustomRequest(request, method, body);
}

// The request's time limit: one for the whole exchange, redirects included,
// or, without one, one for the server's silence, started again whenever the
// hop under way moves. When it runs out, the hop is aborted.
class TimeLimit {
public:
    TimeLimit(int wholeMs, int idleMs) : _wholeMs(wholeMs), _idleMs(wholeMs > 0 ? 0 : idleMs)
    {
        _whole.setSingleShot(true);
        _idle.setSingleShot(true);
        QObject::connect(&_whole, &QTimer::timeout, [this] { _expire(); });
        QObject::connect(&_idle, &AppTimer::timeout, [this] { _expire(); });
        if (_wholeMs > 0)
            _whole.start(_wholeMs);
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

    void throwIfPassed() const
    {
        if (!_passed)
            return;
        if (_wholeMs > 0)
            throw TimeoutError(QStringLiteral("no reply within %1 ms").arg(_wholeMs));
        throw TimeoutError(QStringLiteral("the server sent nothing for %1 ms").arg(_idleMs));
    }

private:
    void _expire()
    {
        _passed = true;
        if (_current)
            _current->abort();
    }

    const int _wholeMs;
    const int _idleMs;
    QTimer _whole;
    AppTimer _idle;
    QPointer<QNetworkReply> _current;
    bool _passed = false;
};

// A reply's body, taken from the reply as it comes so that Qt's network
// thread, which reads no further ahead than the reply's buffer, goes on; once
// the body runs over its limit, or its declared length does, nothing more is
// taken and the reply is aborted.
class BoundedBody {
public:
    BoundedBody(QNetworkReply &reply, qint64 maxBytes, const QObject *scope) : _reply(reply), _maxBytes(maxBytes)
    {
        // One byte over the limit tells that the body is too long. Without a
        // bound, a server that floods its reply outruns this thread: Qt holds
        // back readyRead while more data are queued, and reads on meanwhile.
        reply.setReadBufferSize(maxBytes + 1);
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

QNetworkAccessManager &HttpClient::network()
{
    static QNetworkAccessManager *manager = [] {
        auto *m = new QNetworkAccessManager;
        m->setAutoDeleteReplies(false);
        // A request that sets no policy of its own follows no redirect.
        m->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
        // Gone while the application still stands: as a child of the
        // application it went after the application had ended, and its
        // network thread could still deliver an event into the ended one.
        qAddPostRoutine([] {
            delete manager;
            manager = nullptr;
        });
        return m;
    }();
    return *manager;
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
    if (!ServerConfig::isAllowed(request.url))
        throw NetworkError(QStringLiteral("refused an insecure or invalid URL"));

    TimeLimit limit(request.timeoutMs, idleTimeoutMs);

    QUrl url = request.url;
    QByteArray method = request.method;
    QByteArray body = request.body;
    for (int redirects = 0;; ++redirects) {
        ReplyPtr reply(start(method, url, request.headers, body));
        QObject scope;  // the connections below end with this hop
        limit.watch(reply.get(), &scope);
        BoundedBody received(*reply, request.maxBodyBytes, &scope);

        if (!reply->isFinished())
            co_await qCoro(reply.get()).waitForFinished();
        // Any status is an answer: what waits for the server to come back hears it.
        if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
            ServerReachability::instance().noteAnswered();
        else
            ServerReachability::instance().noteUnanswered();

        limit.throwIfPassed();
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
        co_return response;
    }
}
