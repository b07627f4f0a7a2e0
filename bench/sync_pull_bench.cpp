// The client's share of a sync pull of one table, 10 pages of 500 tasks (each
// page repeats the last record of the one before, as the server's inclusive
// cursor does): read and cached from the replies' texts as the pull does it,
// against parsing every page into records and caching those.
#include "services/api_client.h"
#include "services/local_database.h"
#include "services/sync_pull_batch.h"
#include "utils/json_value.h"
#include "utils/record_text.h"

#include <benchmark/benchmark.h>

#include <QDateTime>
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
    SyncPullBatch batch;
    std::optional<QString> cursor;
    for (const QByteArray &body : bodies) {
        const SyncPullBatch::Page page = batch.add(body);
        if (!page.hasRecords || !page.hasMore || !page.oldestStamp || page.oldestStamp == cursor)
            break;
        cursor = page.oldestStamp;
    }
    batch.write(db, "tasks");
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

// The share of the paging loop alone: the texts read, their ids kept, nothing written.
void BM_ReadTenPages(benchmark::State &state)
{
    const std::vector<QByteArray> &bodies = pullPages();
    for (auto _ : state) {
        SyncPullBatch batch;
        for (const QByteArray &body : bodies)
            batch.add(body);
        benchmark::DoNotOptimize(batch);
    }
    state.SetItemsProcessed(state.iterations() * kPages * kPageRows);
}
BENCHMARK(BM_ReadTenPages)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
