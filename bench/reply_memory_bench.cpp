// Peak memory through one 50 MB reply, as a misbehaving server sends it: a
// task list read (which falls back to the cache) and a record read, with the
// body's length declared and without it, and for scale the largest list body
// that is taken, read and parsed. The peak is the kernel's high-water mark of
// the process, reset before each case; the server writes from one buffer made
// before the reset, a little at a time, so the growth is the client's.
// Then a server that floods its reply from a thread of its own, as fast as
// loopback takes it, while the window is busy: how much the client let in
// before it stopped; and the six list reads of a sign-in flooded at once.
// And replies of two shapes that cost more than they weigh when a parse is
// not linear: one person whose tags are 1,000 maps deep around a long list,
// and a list of zeros that holds no record. Each is read as a list read, by
// its parse alone, and (the deep one) as a pulled page, beside the floor of
// the strict reader alone on the same bytes.
#include "bench_support.h"
#include "config/server_config.h"
#include "services/api_client.h"
#include "services/http_client.h"
#include "services/local_database.h"
#include "services/person_service.h"
#include "services/session.h"
#include "services/sync_pull_batch.h"
#include "services/task_service.h"
#include "utils/json/json_reader.h"

#include "flood_server.h"
#include "rest_server.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QStringList>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <exception>
#include <functional>
#include <memory>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

using bench::run;
using bench::statusMegabytes;

constexpr qint64 kHuge = qint64(50) << 20;
constexpr qint64 kChunk = 256 << 10;

// A list of tasks of about `size` bytes, valid JSON.
QByteArray taskList(qint64 size)
{
    QByteArray body = "[";
    for (int i = 0; body.size() < size - 200; ++i) {
        if (i)
            body += ',';
        body += R"({"id":"t)" + QByteArray::number(i)
            + R"(","user_id":"u1","title":"任务：整理季度报告并发给团队","status":"pending","priority":"high","is_active":1})";
    }
    return body + ']';
}

void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// Serves `body` to every request, paced by what the socket has sent.
class BodyServer {
public:
    BodyServer(const QByteArray &body, bool declareLength) : _body(body)
    {
        _server.setHandler([this, declareLength](const RestRequest &) {
            RestReply reply;
            reply.raw = [this, declareLength](QTcpSocket *socket) {
                QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n";
                if (declareLength)
                    head += "Content-Length: " + QByteArray::number(_body.size()) + "\r\n";
                socket->write(head + "\r\n");
                auto sent = std::make_shared<qint64>(0);
                QPointer<QTcpSocket> guard(socket);
                auto pump = [this, guard, sent] {
                    if (!guard || guard->bytesToWrite() > kChunk)
                        return;
                    if (*sent >= _body.size()) {
                        guard->disconnectFromHost();
                        return;
                    }
                    const qint64 n = qMin(kChunk, _body.size() - *sent);
                    guard->write(_body.constData() + *sent, n);
                    *sent += n;
                };
                QObject::connect(socket, &QTcpSocket::bytesWritten, socket, pump);
                pump();
            };
            return reply;
        });
        _server.start();
        ServerConfig::setBaseUrl(_server.baseUrl());
    }

private:
    const QByteArray &_body;
    RestServer _server;
};

// What one request gave: the kind of its failure, or what it parsed.
QCoro::Task<QString> readRecord()
{
    try {
        const HttpResponse response = co_await HttpClient::send("GET", ApiClient::url("/auth/me"), {});
        const QJsonValue value = ApiClient::decode(response);
        co_return value.isObject() ? QStringLiteral("parsed") : QStringLiteral("other");
    } catch (const std::exception &e) {
        co_return QString::fromUtf8(e.what()).section(QLatin1Char(':'), 0, 0);
    }
}

QCoro::Task<QString> readList()
{
    try {
        const HttpRequest request{.url = ApiClient::url("/tasks/"), .maxBodyBytes = ReplyLimit::list};
        const HttpResponse response = co_await HttpClient::send(request);
        const QJsonArray list = ApiClient::decodeList(response);
        co_return QStringLiteral("parsed %1").arg(list.size());
    } catch (const std::exception &e) {
        co_return QString::fromUtf8(e.what()).section(QLatin1Char(':'), 0, 0);
    }
}

// The service BM_TaskServiceRead reads through.
TaskService *g_tasks = nullptr;

QCoro::Task<QString> readTasks()
{
    const TaskList list = co_await g_tasks->fetchTasks();
    co_return QStringLiteral("%1 tasks shown").arg(list.tasks.size());
}

// One request against a server of the state's body; the counters and what the read gave.
void measure(benchmark::State &state, QCoro::Task<QString> (*read)())
{
    const QByteArray body = taskList(state.range(0));
    BodyServer server(body, state.range(1) != 0);
    for (auto _ : state) {
        resetPeak();
        const double start = statusMegabytes("VmRSS:");
        QString outcome;
        auto once = [&]() -> QCoro::Task<void> { outcome = co_await read(); };
        run(once());
        const double peak = statusMegabytes("VmHWM:");
        state.counters["rss_start_mb"] = start;
        state.counters["rss_peak_mb"] = peak;
        state.counters["growth_mb"] = peak - start;
        state.SetLabel(outcome.toStdString());
    }
}

void BM_RecordRead(benchmark::State &state)
{
    measure(state, &readRecord);
}

void BM_ListRead(benchmark::State &state)
{
    measure(state, &readList);
}

// The task store's own read: the refused body leaves the cached tasks shown.
void BM_TaskServiceRead(benchmark::State &state)
{
    QTemporaryDir dir;
    LocalDatabase db(dir.filePath(QStringLiteral("quillmoss.db")));
    db.cacheTasks({QJsonObject{{"id", "cached"}, {"user_id", "u1"}, {"title", "缓存的任务"}, {"is_active", 1}}});
    TaskService tasks(db);
    g_tasks = &tasks;
    Session session(QStringLiteral("tok"), QStringLiteral("u1"));
    measure(state, &readTasks);
    g_tasks = nullptr;
}

// A record read against a flooding server: what the server got to send, and the peak.
void BM_FloodedRecordRead(benchmark::State &state)
{
    const auto framing = state.range(1) ? FloodServer::Framing::Chunked : FloodServer::Framing::UntilClose;
    FloodServer server({.framing = framing, .bodyBytes = state.range(0)});
    ServerConfig::setBaseUrl(server.baseUrl());
    for (auto _ : state) {
        resetPeak();
        const double start = statusMegabytes("VmRSS:");
        QString outcome;
        bool done = false;
        auto once = [&]() -> QCoro::Task<void> {
            outcome = co_await readRecord();
            done = true;
        };
        QCoro::Task<void> reading = once();
        while (!server.hasRequest())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // The window is busy while the body comes (a long paint, a cache write).
        server.release();
        server.waitWhileFlowing();
        while (!done)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const double peak = statusMegabytes("VmHWM:");
        state.counters["rss_start_mb"] = start;
        state.counters["rss_peak_mb"] = peak;
        state.counters["growth_mb"] = peak - start;
        state.counters["sent_mb"] = double(server.bytesSent()) / (1 << 20);
        state.counters["limit_mb"] = double(ReplyLimit::record) / (1 << 20);
        state.SetLabel(outcome.toStdString());
    }
}

// The list reads a sign-in starts, each answered by a server that floods it
// while the window is busy: the peak beside its floor, the bodies the limits
// let in held side by side (measured in the same run).
void BM_FloodedListReads(benchmark::State &state)
{
    const int reads = int(state.range(0));
    const auto framing = state.range(1) ? FloodServer::Framing::Chunked : FloodServer::Framing::UntilClose;
    std::vector<std::unique_ptr<FloodServer>> servers;
    for (int i = 0; i < reads; ++i)
        servers.push_back(
            std::make_unique<FloodServer>(FloodServer::Options{.framing = framing, .bodyBytes = qint64(256) << 20}));
    for (auto _ : state) {
        // What an earlier case freed goes back first, so each starts from what it holds.
        malloc_trim(0);
        resetPeak();
        const double start = statusMegabytes("VmRSS:");
        {
            std::vector<QByteArray> held(reads);
            for (QByteArray &body : held)
                body = QByteArray(ReplyLimit::list, 'x');
            state.counters["floor_growth_mb"] = statusMegabytes("VmHWM:") - start;
        }
        resetPeak();
        const double before = statusMegabytes("VmRSS:");
        int done = 0;
        QStringList outcomes;
        auto one = [&](QUrl url) -> QCoro::Task<void> {
            try {
                const HttpRequest request{.url = url, .maxBodyBytes = ReplyLimit::list};
                const HttpResponse response = co_await HttpClient::send(request);
                outcomes.append(QStringLiteral("%1 bytes").arg(response.body.size()));
            } catch (const std::exception &e) {
                outcomes.append(QString::fromUtf8(e.what()).section(QLatin1Char(':'), 0, 0));
            }
            ++done;
        };
        std::vector<QCoro::Task<void>> running;
        for (const auto &server : servers)
            running.push_back(one(QUrl(server->baseUrl() + QStringLiteral("/tasks/"))));
        for (const auto &server : servers) {
            while (!server->hasRequest())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        // The window is busy while the bodies come (the sign-in's first paint, a cache write).
        for (const auto &server : servers)
            server->release();
        for (const auto &server : servers)
            server->waitWhileFlowing();
        while (done < reads)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const double peak = statusMegabytes("VmHWM:");
        qint64 sent = 0;
        for (const auto &server : servers)
            sent += server->bytesSent();
        state.counters["rss_start_mb"] = before;
        state.counters["rss_peak_mb"] = peak;
        state.counters["growth_mb"] = peak - before;
        state.counters["sent_mb"] = double(sent) / (1 << 20);
        outcomes.removeDuplicates();
        state.SetLabel(outcomes.join(QLatin1String(", ")).toStdString());
    }
}


// One person whose tags are 1,000 maps deep, each out of key order, around a
// list of about `size` bytes; `records` names the page's list.
QByteArray deepPeople(qint64 size, const QByteArray &records)
{
    QByteArray list = "[";
    while (list.size() < size)
        list += R"("同事同学","羽毛球",)";
    list.back() = ']';
    const QByteArray tags = QByteArray(R"({"b":0,"a":)").repeated(1000) + list + QByteArray("}").repeated(1000);
    return "{\"" + records + R"(":[{"id":"p1","user_id":"u1","name":"深","is_active":1,"tags":)" + tags
        + R"(}],"has_more":false})";
}

// A list of about `size` bytes of zeros under "items": no record in it.
QByteArray flatZeros(qint64 size)
{
    QByteArray list = R"({"items":[0)";
    list.reserve(size + 4);
    while (list.size() < size)
        list += ",0";
    return list + "]}";
}

// What a piece of work cost: its time and how far the peak rose above where it
// began, with the heap that earlier cases freed given back first.
void measureWork(benchmark::State &state, const char *name, const std::function<void()> &work)
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
    resetPeak();
    const double start = statusMegabytes("VmRSS:");
    QElapsedTimer timer;
    timer.start();
    work();
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    state.counters[std::string(name) + "_ms"] = ms;
    state.counters[std::string(name) + "_growth_mb"] = statusMegabytes("VmHWM:") - start;
}

// The floor: the strict reader alone over the same bytes.
void measureFloor(benchmark::State &state, const QByteArray &body)
{
    measureWork(state, "floor", [&] {
        JsonReader reader(body);
        reader.skipValue();
        reader.finish();
    });
    state.counters["input_mb"] = double(body.size()) / (1 << 20);
}

// A person list read as the people store asks for it, over loopback, and the
// parse of the same body alone (shown and cached), beside the floor.
void measurePersonList(benchmark::State &state, const QByteArray &body)
{
    QTemporaryDir dir;
    LocalDatabase db(dir.filePath(QStringLiteral("quillmoss.db")));
    PersonService persons(db);
    Session session(QStringLiteral("tok"), QStringLiteral("u1"));
    BodyServer server(body, true);
    for (auto _ : state) {
        QString outcome;
        measureWork(state, "read", [&] {
            auto once = [&]() -> QCoro::Task<void> {
                const PersonPage page = co_await persons.fetchPersons();
                outcome =
                    QStringLiteral("%1 shown%2").arg(page.people.size()).arg(page.fromCache ? " from the cache" : "");
            };
            run(once());
        });
        measureWork(state, "parse", [&] {
            try {
                PersonService::takeListReply(db, body);
            } catch (const std::exception &) {
                // Refused, as the read above was.
            }
        });
        measureFloor(state, body);
        state.SetLabel(outcome.toStdString());
    }
}

void BM_DeepPersonList(benchmark::State &state)
{
    measurePersonList(state, deepPeople(state.range(0), "items"));
}

void BM_FlatPersonList(benchmark::State &state)
{
    measurePersonList(state, flatZeros(state.range(0)));
}

// The deep person as a pulled page: read and set aside for the cache.
void BM_DeepSyncPull(benchmark::State &state)
{
    const QByteArray body = deepPeople(state.range(0), "records");
    for (auto _ : state) {
        QTemporaryDir dir;
        LocalDatabase db(dir.filePath(QStringLiteral("quillmoss.db")));
        SyncPullBatch batch(db, QStringLiteral("persons"));
        measureWork(state, "pull", [&] { batch.add(body); });
        measureFloor(state, body);
        state.SetLabel(std::to_string(batch.size()) + " set aside");
    }
}

// Arguments: body bytes, length declared (1) or not (0).
BENCHMARK(BM_RecordRead)->Args({kHuge, 1})->Args({kHuge, 0})->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ListRead)
    ->Args({kHuge, 1})
    ->Args({kHuge, 0})
    ->Args({ReplyLimit::list - 1024, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_TaskServiceRead)->Args({kHuge, 0})->Unit(benchmark::kMillisecond)->Iterations(1);
// Arguments: body bytes, chunked (1) or ended by the close (0).
BENCHMARK(BM_FloodedRecordRead)
    ->Args({qint64(1) << 30, 1})
    ->Args({qint64(256) << 20, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
// Argument: the reply's bytes.
BENCHMARK(BM_DeepPersonList)->Arg(1 << 20)->Arg(15 << 20)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_FlatPersonList)->Arg(1 << 20)->Arg(15 << 20)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_DeepSyncPull)->Arg(1 << 20)->Arg(15 << 20)->Unit(benchmark::kMillisecond)->Iterations(1);
// Arguments: reads at once, chunked (1) or ended by the close (0).
BENCHMARK(BM_FloodedListReads)->Args({6, 1})->Args({6, 0})->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
