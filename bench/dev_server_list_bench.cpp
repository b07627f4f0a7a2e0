// The development server's list of 10,000 people: one page asked for over
// HTTP, which sorts the whole collection first.
#include "bench_support.h"
#include "dev_server.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kPeople = 10000;

// Filling the server happens before the timed loop, so only the requests are measured. Google
// Benchmark may call this function several times while settling the iteration count, and each call
// then builds and fills a new server.
void BM_PersonListPage(benchmark::State &state)
{
    DevServer server;
    // A zero from start() means failure; the process ends with status 1.
    if (server.start() == 0) {
        std::fprintf(stderr, "dev_server_list_bench: cannot start the development server\n");
        std::exit(1);
    }
    const QString userId = server.addUser(QStringLiteral("bench"), QStringLiteral("secret123"));
    for (int i = 0; i < kPeople; ++i) {
        server.addRecord(
            userId, QStringLiteral("persons"),
            QJsonObject{{"name", QStringLiteral("联系人%1").arg(i)}, {"company", QStringLiteral("某某科技")}});
    }
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(server.baseUrl() + QStringLiteral("/persons/?page=2&page_size=50")));
    request.setRawHeader("Authorization", "Bearer " + server.tokenFor(userId).toUtf8());
    qint64 bytes = 0;
    for (auto _ : state) {
        // get() returns at once and the reply finishes through the event loop, so connecting
        // afterwards misses nothing. The time covers the round trip and reading the body.
        QNetworkReply *reply = network.get(request);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        bytes = reply->readAll().size();
        reply->deleteLater();
    }
    // The size of the last reply, not a total over the iterations.
    state.counters["reply_bytes"] = double(bytes);
}
BENCHMARK(BM_PersonListPage)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv)
{
    // Qt's event loops and network classes need the application object, so it comes before the
    // benchmarks.
    QCoreApplication app(argc, argv);
    return bench::runBenchmarks(argc, argv);
}
