#include "services/http_client.h"

#include "config/server_config.h"
#include "utils/exceptions.h"

#include <QBuffer>
#include <QCoro/QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace {

struct ReplyDeleter {
    void operator()(QNetworkReply *reply) const
    {
        if (reply)
            reply->deleteLater();
    }
};
using ReplyPtr = std::unique_ptr<QNetworkReply, ReplyDeleter>;

}  // namespace

QByteArray HttpResponse::header(const QByteArray &name) const
{
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return {};
}

QNetworkAccessManager &HttpClient::network()
{
    static QNetworkAccessManager *manager = [] {
        auto *m = new QNetworkAccessManager(QCoreApplication::instance());
        m->setAutoDeleteReplies(false);
        m->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
        return m;
    }();
    return *manager;
}

QCoro::Task<HttpResponse> HttpClient::send(QByteArray method, QUrl url, HttpHeaders headers, QByteArray body,
                                           int timeoutMs)
{
    HttpRequest request;
    request.method = std::move(method);
    request.url = std::move(url);
    request.headers = std::move(headers);
    request.body = std::move(body);
    request.timeoutMs = timeoutMs;
    auto response = co_await send(std::move(request));
    co_return response;
}

QCoro::Task<HttpResponse> HttpClient::send(HttpRequest request)
{
    if (!ServerConfig::isAllowed(request.url))
        throw NetworkError(QStringLiteral("refused an insecure or invalid URL"));

    QNetworkRequest nr(request.url);
    for (const auto &h : request.headers)
        nr.setRawHeader(h.first, h.second);

    ReplyPtr reply;
    if (request.body.isEmpty() && request.method != "POST" && request.method != "PUT" && request.method != "PATCH")
        reply.reset(network().sendCustomRequest(nr, request.method));
    else
        reply.reset(network().sendCustomRequest(nr, request.method, request.body));

    bool timedOut = false;
    QTimer timer;
    if (request.timeoutMs > 0) {
        timer.setSingleShot(true);
        QPointer<QNetworkReply> guard(reply.get());
        QObject::connect(&timer, &QTimer::timeout, [&timedOut, guard] {
            timedOut = true;
            if (guard)
                guard->abort();
        });
        timer.start(request.timeoutMs);
    }

    if (!reply->isFinished())
        co_await qCoro(reply.get()).waitForFinished();
    timer.stop();

    if (timedOut)
        throw TimeoutError(QStringLiteral("no reply within %1 ms").arg(request.timeoutMs));

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        throw NetworkError(reply->errorString());

    HttpResponse response;
    response.status = status.toInt();
    response.body = reply->readAll();
    response.headers = reply->rawHeaderPairs();
    co_return response;
}
