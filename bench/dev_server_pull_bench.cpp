// A sync pull from the development server, page by page, at 1,000 to 100,000
// rows of one table: what the client waits for per page of 500, against the
// floor of the same pages served by the same HTTP server from a prepared list.
#include "bench_support.h"
#include "dev_server.h"
#include "rest_server.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

namespace {

constexpr int kPageRows = 500;

struct Page {
    QByteArray request;
    QByteArray reply;
};

// A server of `rows` tasks and the pull's pages, walked the way the client
// walks them: "since" the oldest stamp of the page before.
struct Table {
    std::unique_ptr<DevServer> server;
    QByteArray token;
    std::vector<Page> pages;
};

QByteArray post(QNetworkAccessManager &network, const QString &url, const QByteArray &token, const QByteArray &body)
{
    QNetworkRequest request{QUrl(url)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
    request.setRawHeader("Authorization", "Bearer " + token);
    QNetworkReply *reply = network.post(request, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const QByteArray bytes = reply->readAll();
    reply->deleteLater();
    return bytes;
}

QByteArray pullBody(const QString &since)
{
    QJsonObject body{{"table_name", "tasks"}, {"limit", kPageRows}};
    if (!since.isEmpty())
        body.insert("since", since);
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

Table &table(int rows)
{
    static std::map<int, Table> tables;
    Table &t = tables[rows];
    if (t.server)
        return t;
    t.server = std::make_unique<DevServer>();
    if (t.server->start() == 0) {
        std::fprintf(stderr, "dev_server_pull_bench: cannot start the development server\n");
        std::exit(1);
    }
    const QString userId = t.server->addUser(QStringLiteral("bench"), QStringLiteral("secret123"));
    for (int i = 0; i < rows; ++i) {
        t.server->addRecord(userId, QStringLiteral("tasks"),
                            QJsonObject{{"title", QStringLiteral("任务%1：整理季度报告").arg(i)},
                                        {"status", i % 2 ? "pending" : "completed"},
                                        {"end_date", "2024-03-08"}});
    }
    t.token = t.server->tokenFor(userId).toUtf8();
    QNetworkAccessManager network;
    QString since;
    for (;;) {
        const QByteArray request = pullBody(since);
        const QByteArray reply = post(network, t.server->baseUrl() + "/sync/pull", t.token, request);
        t.pages.push_back({request, reply});
        const QJsonObject page = QJsonDocument::fromJson(reply).object();
        const QJsonArray records = page.value("records").toArray();
        if (page.value("has_more") != QJsonValue(true) || records.isEmpty())
            break;
        since = records.last().toObject().value("updated_at").toString();
    }
    return t;
}

// range(0) rows; range(1) 0 asks the development server, 1 the floor: a
// server with the same replies prepared beforehand. Each iteration asks for
// the next page, round the table.
void BM_PullPage(benchmark::State &state)
{
    Table &t = table(int(state.range(0)));
    const bool floor = state.range(1) == 1;
    QHash<QByteArray, QByteArray> replies;
    for (const Page &page : t.pages)
        replies.insert(page.request, page.reply);
    RestServer prepared;
    prepared.setHandler([&replies](const RestRequest &r) { return RestReply::json(200, replies.value(r.body)); });
    if (floor && prepared.start() == 0) {
        state.SkipWithError("cannot start the prepared server");
        return;
    }
    QNetworkAccessManager network;
    const QString url = (floor ? prepared.baseUrl() : t.server->baseUrl()) + "/sync/pull";
    std::size_t i = 0;
    for (auto _ : state) {
        const Page &page = t.pages[i++ % t.pages.size()];
        benchmark::DoNotOptimize(post(network, url, t.token, page.request));
    }
    state.counters["pages"] = double(t.pages.size());
    state.SetLabel(floor ? "floor: prepared replies" : "development server");
}
BENCHMARK(BM_PullPage)
    ->ArgNames({"rows", "floor"})
    ->Args({1000, 0})
    ->Args({1000, 1})
    ->Args({10000, 0})
    ->Args({10000, 1})
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return bench::runBenchmarks(argc, argv);
}
