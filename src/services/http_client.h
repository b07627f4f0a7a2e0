#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QUrl>

#include <QCoro/QCoroTask>

class QNetworkAccessManager;

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

struct HttpRequest {
    QByteArray method = "GET";
    QUrl url;
    HttpHeaders headers;
    QByteArray body;
    int timeoutMs = 0;  // whole exchange; 0 = none
};

struct HttpResponse {
    int status = 0;
    QByteArray body;
    HttpHeaders headers;

    QByteArray header(const QByteArray &name) const;  // case-insensitive
};

// The one way requests leave the app. Any HTTP status is a response; only
// transport failures throw (NetworkError), and a whole-request time-out throws
// TimeoutError. URLs must be HTTPS unless they point at a loopback host.
// A redirect is followed only to the configured server's own origin (scheme,
// host and port), each hop checked as the first URL is, at most maxRedirects
// times; any other redirect is a NetworkError and nothing is sent there.
class HttpClient {
public:
    HttpClient() = delete;

    static constexpr int maxRedirects = 5;

    static QCoro::Task<HttpResponse> send(HttpRequest request);
    static QCoro::Task<HttpResponse> send(QByteArray method, QUrl url, HttpHeaders headers, QByteArray body = {},
                                          int timeoutMs = 0);

    // The UI thread's network manager.
    static QNetworkAccessManager &network();
};
