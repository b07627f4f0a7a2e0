#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <optional>

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

// The most of a reply body a request takes. A longer body is refused as a
// FormatError and no more of it is read, so a misbehaving server cannot fill
// the memory or hold up the window with one reply.
namespace ReplyLimit {
// One record or answer: a sign-in, a saved record, the version check.
inline constexpr qint64 record = qint64(1) << 20;
// A collection read or a pulled page of records: 10,000 tasks take about 6 MB.
inline constexpr qint64 list = qint64(16) << 20;
// An avatar picture (one is uploaded at 5 MB at most).
inline constexpr qint64 image = qint64(8) << 20;
}  // namespace ReplyLimit

struct HttpRequest {
    QByteArray method = "GET";
    QUrl url;
    HttpHeaders headers;
    QByteArray body;
    // The whole exchange; 0 = HttpClient::defaultTimeoutMs, with the server's silence limited too.
    int timeoutMs = 0;
    qint64 maxBodyBytes = ReplyLimit::record;
};

struct HttpResponse {
    int status = 0;
    QByteArray body;
    HttpHeaders headers;

    QByteArray header(const QByteArray &name) const;  // case-insensitive
};

// The one way requests leave the app. Any HTTP status is a response; only
// transport failures throw (NetworkError), a time-out throws TimeoutError, and
// a request whose owner went (RequestScope) throws CancelledError. Each
// request has a network manager of its own while it runs (NetworkPool), so a
// reply that misbehaves holds back no other request and not the close. URLs
// must be HTTPS unless they point at a loopback host.
// A redirect is followed only to the configured server's own origin (scheme,
// host and port), each hop checked as the first URL is, at most maxRedirects
// times; any other redirect is a NetworkError and nothing is sent there.
// A body over the request's limit is a FormatError. A reply that breaks off
// is a NetworkError, whatever status it began with.
class HttpClient {
public:
    HttpClient() = delete;

    static constexpr int maxRedirects = 5;
    // The most of a reply Qt holds before this thread takes it, whatever the
    // body's limit: a few replies flooded while the window is busy hold little.
    static constexpr qint64 readBufferBytes = qint64(1) << 20;
    // A request without a limit of its own ends with TimeoutError after this
    // long, however its server trickles (a list read answered a byte at a
    // time would otherwise hold its connection for good)...
    static inline int defaultTimeoutMs = 60000;
    // ...and sooner when the server sends nothing (no headers, no data) and
    // takes nothing for this long: a server that takes a request and never
    // answers holds a page's load, and the cache behind it, no longer.
    static inline int idleTimeoutMs = 30000;

    // The request belongs to the RequestScope standing when it is called.
    static QCoro::Task<HttpResponse> send(HttpRequest request);
    static QCoro::Task<HttpResponse> send(QByteArray method, QUrl url, HttpHeaders headers, QByteArray body = {},
                                          int timeoutMs = 0, qint64 maxBodyBytes = ReplyLimit::record);

    // Where a reply sends its request on, resolved against the URL it came
    // from; none when the reply is no redirect.
    static std::optional<QUrl> redirectTarget(int status, const QUrl &from, const QByteArray &location);
};
