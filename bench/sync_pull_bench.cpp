// The client's share of a sync pull of one table, 10 pages of 500 tasks (each
// page repeats the last record of the one before, as the server's inclusive
// cursor does): read and cached from the replies' texts as the pull does it,
// against parsing every page into records and caching those. And a whole pull
// from a loopback server that always has more, to its paging limits, with the
// process's peak memory on the way.
#include "bench_support.h"
#include "config/server_config.h"
#include "models/record_text.h"
#include "rest_server.h"
#include "services/api_client.h"
#include "services/auth_service.h"
#include "services/local_database.h"
#include "services/session.h"
#include "services/sync_manager.h"
#include "services/sync_pull_batch.h"
#include "services/sync_tables.h"
#include "utils/json/json_value.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

namespace {

constexpr int kPages = 10;
constexpr int kPageRows = 500;

// A task as the server sends one, newest first.
QJsonObject makeTask(int i)
{
    return QJsonObject{
        {"id", QStringLiteral("task-%1").arg(i, 16, 10, QLatin1Char('0'))},
        {"user_id", "u1"},
        {"person_id", QJsonValue::Null},
        {"person_ids", QJsonArray{QStringLiteral("person-%1").arg(i % 97), QStringLiteral("person-%1").arg(i % 89)}},
        {"title", QStringLiteral("任务%1：整理季度报告").arg(i)},
        {"description", QStringLiteral("和团队一起过一遍数据")},
        {"status", i % 2 ? "IN_PROGRESS" : "todo"},
        {"priority", "High"},
        {"importance", "high"},
        {"urgency", "low"},
        {"budget_amount", 120.5},
        {"start_date", "2024-03-05"},
        {"end_date", "2024-03-08"},
        {"is_all_day", true},
        {"reminder", QJsonObject{{"minutes_before", 15}}},
        {"is_recurring", false},
        {"recurrence_pattern", QJsonValue::Null},
        {"notes", QJsonValue::Null},
        {"is_active", true},
        {"created_at", "2024-03-01T10:11:12.345678"},
        {"updated_at", QDateTime(QDate(2024, 3, 6), QTime(8, 0)).addSecs(-i).toString(Qt::ISODate)},
    };
}

const std::vector<QByteArray> &pullPages()
{
    static const std::vector<QByteArray> pages = [] {
        std::vector<QByteArray> out;
        for (int p = 0; p < kPages; ++p) {
            QJsonArray records;
            const int first = p * (kPageRows - 1);
            for (int i = first; i < first + kPageRows; ++i)
                records.append(makeTask(i));
            out.push_back(
                QJsonDocument(QJsonObject{{"records", records}, {"has_more", p + 1 < kPages}, {"table_name", "tasks"}})
                    .toJson(QJsonDocument::Compact));
        }
        return out;
    }();
    return pages;
}

// The pull as it was before it read the texts: every page parsed, its records
// kept by id, then the flagged rows left out, the enums lower-cased and the
// records cached.
int pullAsRecords(LocalDatabase &db, const std::vector<QByteArray> &bodies)
{
    QList<QJsonObject> result;
    QSet<QString> seen;
    std::optional<QString> cursor;
    for (const QByteArray &body : bodies) {
        const QJsonObject reply = ApiClient::parseJson(body).toObject();
        const QJsonArray list = reply.value("records").toArray();
        std::optional<QString> candidate;
        for (const QJsonValue &element : list) {
            const QJsonObject record = element.toObject();
            const QString id = jStr(record.value("id"));
            if (!seen.contains(id)) {
                seen.insert(id);
                result.append(record);
            }
            const QString stamp = jStr(record.value("updated_at"));
            if (!candidate || stamp < *candidate)
                candidate = stamp;
        }
        if (reply.value("has_more") != QJsonValue(true) || candidate == cursor)
            break;
        cursor = candidate;
    }
    const QSet<QString> flagged = db.getLocallyUpdatedIds("tasks");
    QList<QJsonObject> rows;
    for (const QJsonObject &record : result) {
        if (!flagged.contains(jStr(record.value("id"))))
            rows.append(normalizeEnumFields(record));
    }
    db.cacheTasks(rows);
    return int(result.size());
}

int pullAsText(LocalDatabase &db, const std::vector<QByteArray> &bodies)
{
    SyncPullBatch batch(db, "tasks");
    std::optional<QString> cursor;
    for (const QByteArray &body : bodies) {
        const SyncPullBatch::Page page = batch.add(body);
        if (!page.hasRecords || !page.hasMore || !page.oldestStamp || page.oldestStamp == cursor)
            break;
        cursor = page.oldestStamp;
    }
    batch.write();
    return batch.size();
}

// range(0): 1 reads the texts, 0 parses records. Every pull writes into an
// empty cache, so every row is new.
void BM_PullTenPages(benchmark::State &state)
{
    const bool fromText = state.range(0) == 1;
    const std::vector<QByteArray> &bodies = pullPages();
    QTemporaryDir dir;
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto db = std::make_unique<LocalDatabase>(dir.filePath(QStringLiteral("cache%1.db").arg(n++)));
        db->getLocallyUpdatedIds("tasks");  // opens the file
        state.ResumeTiming();
        const int pulled = fromText ? pullAsText(*db, bodies) : pullAsRecords(*db, bodies);
        if (pulled != kPages * (kPageRows - 1) + 1)
            state.SkipWithError("wrong record count");
        state.PauseTiming();
        db.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kPages * kPageRows);
    state.SetLabel(fromText ? "from the texts" : "parsed records");
}
BENCHMARK(BM_PullTenPages)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The share of the paging loop alone: the texts read, their ids kept and their
// records set aside, the table not written.
void BM_ReadTenPages(benchmark::State &state)
{
    const std::vector<QByteArray> &bodies = pullPages();
    QTemporaryDir dir;
    LocalDatabase db(dir.filePath(QStringLiteral("cache.db")));
    for (auto _ : state) {
        SyncPullBatch batch(db, "tasks");
        for (const QByteArray &body : bodies)
            batch.add(body);
        benchmark::DoNotOptimize(batch);
    }
    state.SetItemsProcessed(state.iterations() * kPages * kPageRows);
}
BENCHMARK(BM_ReadTenPages)->Unit(benchmark::kMillisecond);

// The longest the pull holds the UI thread: a table at its page limit taken
// from the set-aside pages in one transaction.
void BM_WriteTableAtItsLimit(benchmark::State &state)
{
    const int pages = SyncManager::defaultPullLimits.pagesPerTable;
    std::vector<QByteArray> arrays;
    for (int p = 0; p < 20; ++p) {
        QByteArray array = "[";
        for (int i = 0; i < kPageRows; ++i) {
            if (i)
                array += ',';
            array += QJsonDocument(makeTask(p * kPageRows + i)).toJson(QJsonDocument::Compact);
        }
        arrays.push_back(array + "]");
    }
    QTemporaryDir dir;
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        LocalDatabase db(dir.filePath(QStringLiteral("cache%1.db").arg(n++)));
        db.beginPagedRecords("tasks");
        // Twenty distinct pages, set aside again and again: ids repeat, rows do not grow past them.
        for (int p = 0; p < pages; ++p)
            db.addPagedRecords("tasks", {arrays[std::size_t(p) % arrays.size()], {}}, enumFieldKeys());
        state.ResumeTiming();
        db.writePagedRecords("tasks");
    }
    state.SetItemsProcessed(state.iterations() * pages * kPageRows);
}
BENCHMARK(BM_WriteTableAtItsLimit)->Iterations(3)->Unit(benchmark::kMillisecond);

// One record that every sync table can store (keys a table lacks are dropped).
QByteArray endlessRecord(qint64 n)
{
    return "{\"id\":\"r" + QByteArray::number(n) + "\",\"user_id\":\"u1\",\"name\":\"联系人" + QByteArray::number(n)
        + "\",\"title\":\"任务：整理季度报告\",\"person_id\":\"p1\",\"related_person_id\":\"p2\","
          "\"relation_type\":\"friend\",\"direction\":\"expense\",\"type\":\"expense\",\"amount\":12.5,"
          "\"category\":\"food\",\"description\":\"和团队一起过一遍数据\",\"tags\":[\"同事\",\"x\"],"
          "\"person_ids\":[\"p1\",\"p2\"],\"reminder\":{\"minutes_before\":15},\"is_active\":true,"
          "\"created_at\":\"2024-03-01T10:11:12\",\"updated_at\":\""
        + QByteArray::number(1000000000 - n) + "\"}";
}

// Every table, every page: 500 records never seen before, each page older
// than the one before, and more to come. Peak memory from the kernel's own
// high-water mark, reset just before the pull.
void BM_EndlessPull(benchmark::State &state)
{
    RestServer server;
    qint64 served = 0;
    qint64 replyBytes = 0;
    server.setHandler([&](const RestRequest &) {
        QByteArray body = "{\"records\":[";
        for (int i = 0; i < SyncManager::pageLimit; ++i) {
            if (i)
                body += ',';
            body += endlessRecord(++served);
        }
        body += "],\"has_more\":true}";
        replyBytes += body.size();
        return RestReply::json(200, body);
    });
    if (server.start() == 0 || !ServerConfig::setBaseUrl(server.baseUrl())) {
        state.SkipWithError("cannot start the loopback server");
        return;
    }
    QTemporaryDir dir;
    LocalDatabase db(dir.filePath(QStringLiteral("cache.db")));
    db.getLocallyUpdatedIds("tasks");  // opens the file
    AuthService auth;
    SyncManager manager(db, auth);
    Session session(QStringLiteral("tok"), QStringLiteral("u1"));
    SyncPullResult result;
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    if (clearRefs.open(QIODevice::WriteOnly))
        clearRefs.write("5");  // resets the peak to what is resident now
    clearRefs.close();
    const double before = bench::residentMegabytes();
    const auto pull = [&]() -> QCoro::Task<void> { result = co_await manager.pullFromCloud(); };
    for (auto _ : state)
        bench::run(pull());
    if (result.success || result.cutShort != SyncTables::tables())
        state.SkipWithError("the pull did not end at its limits");
    state.counters["pages"] = double(served / SyncManager::pageLimit);
    state.counters["pulled"] = result.pulled;
    state.counters["reply_MB"] = double(replyBytes) / (1 << 20);
    state.counters["resident_before_MB"] = before;
    state.counters["peak_MB"] = bench::peakResidentMegabytes();
}
BENCHMARK(BM_EndlessPull)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return bench::runBenchmarks(argc, argv);
}
