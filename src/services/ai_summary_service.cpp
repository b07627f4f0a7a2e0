/*
 * Turns a review request into one POST and hands back the text of the reply. The public methods
 * differ only in the path and the single query item they pass; request() builds the URL, sends it
 * with the session's token, then checks status, JSON shape and content type in that order.
 */
#include "services/ai_summary_service.h"

#include "services/api_client.h"
#include "services/http_client.h"
#include "utils/json/exceptions.h"

#include <QJsonObject>

QCoro::Task<QString> AiSummaryService::dailySummary()
{
    auto text = co_await request(QStringLiteral("/ai/daily-summary"), std::nullopt, QString());
    co_return text;
}

QCoro::Task<QString> AiSummaryService::monthlyAnalysis(int month)
{
    auto text =
        co_await request(QStringLiteral("/ai/monthly-analysis"), QStringLiteral("month"), QString::number(month));
    co_return text;
}

QCoro::Task<QString> AiSummaryService::yearlyReport(int year)
{
    auto text = co_await request(QStringLiteral("/ai/yearly-report"), QStringLiteral("year"), QString::number(year));
    co_return text;
}

QCoro::Task<QString> AiSummaryService::request(QString path, std::optional<QString> queryKey, QString queryValue)
{
    QList<QueryItem> query;
    // Without a key the URL gets no "?" at all; monthlyAnalysis(3) ends in "?month=3".
    if (queryKey)
        query.append({*queryKey, queryValue});
    const QUrl url = ApiClient::url(path, query);
    const int limitMs = timeoutMs;
    const HttpResponse response = co_await HttpClient::send("POST", url, ApiClient::headersFor(token()), {}, limitMs);

    // Not ApiClient::decode: only 200 counts, and a 401 here must not end the sign-in.
    if (response.status == 401)
        throw ApiFailure(401, QStringLiteral("登录已过期，请重新登录"));
    // The URL and body go in through one two-argument arg(), which fills both places in a single
    // pass, so a "%3" inside the URL is not taken for a marker.
    if (response.status != 200)
        throw ApiFailure(response.status,
                         QStringLiteral("AI 服务返回错误 (%1): %2 %3")
                             .arg(response.status)
                             .arg(url.toString(), QString::fromUtf8(response.body)));

    const QJsonValue body = ApiClient::parseJson(response.body);
    if (!body.isObject())
        throw ApiFailure(response.status, QStringLiteral("AI 服务返回的不是对象"));
    const QJsonValue content = body.toObject().value(QStringLiteral("content"));
    // {"content": null} gives "", while {"content": 5} goes on to the throw below.
    if (content.isUndefined() || content.isNull())
        co_return QString();
    if (!content.isString())
        throw ApiFailure(response.status, QStringLiteral("AI 服务返回的 content 不是文本"));
    co_return content.toString();
}
