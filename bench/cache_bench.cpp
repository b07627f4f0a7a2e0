// Cache write and read costs: a pulled page, a large offline read, and the
// overhead of LocalDatabase over a bare prepared statement.
#include "services/cache_schema.h"
#include "services/local_database.h"

#include <benchmark/benchmark.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

QJsonObject makePerson(int i, const QString &user, bool withLists)
{
    QJsonObject p{
        {"id", QStringLiteral("person-%1").arg(i)},
        {"user_id", user},
        {"name", QStringLiteral("联系人%1").arg(i)},
        {"company", QStringLiteral("某某科技有限公司")},
        {"phone", QStringLiteral("138%1").arg(i, 8, 10, QLatin1Char('0'))},
        {"value_score", i % 10},
        {"is_active", 1},
        {"created_at", "2024-03-05T10:11:12.345678"},
        {"updated_at", "2024-03-06T08:00:00.000000"},
    };
    if (withLists) {
        p.insert("tags", QJsonArray{"同事", "羽毛球"});
        p.insert("contacts", QJsonArray{QJsonObject{{"type", "wechat"}, {"value", QStringLiteral("wx%1").arg(i)}}});
        p.insert("relation_count", 3);  // a server-only key
    } else {
        p.insert("tags", QStringLiteral("[\"同事\",\"羽毛球\"]"));
    }
    return p;
}

QByteArray pageText()
{
    QJsonArray records;
    for (int i = 0; i < 500; ++i)
        records.append(makePerson(i, QStringLiteral("u1"), true));
    return QJsonDocument(QJsonObject{{"records", records}, {"has_more", false}}).toJson(QJsonDocument::Compact);
}

const QList<QJsonObject> &bigBatch()
{
    static const QList<QJsonObject> rows = [] {
        QList<QJsonObject> out;
        out.reserve(100000);
        for (int i = 0; i < 100000; ++i)
            out.append(makePerson(i, QStringLiteral("u1"), false));
        return out;
    }();
    return rows;
}

void BM_DecodeAndCachePage(benchmark::State &state)
{
    QTemporaryDir dir;
    LocalDatabase db(dir.filePath("cache.db"));
    const QByteArray text = pageText();
    for (auto _ : state) {
        const QJsonArray records = QJsonDocument::fromJson(text).object().value("records").toArray();
        QList<QJsonObject> page;
        page.reserve(records.size());
        for (const QJsonValue &record : records)
            page.append(record.toObject());
        db.cachePersons(page);
    }
    state.SetItemsProcessed(state.iterations() * 500);
}
BENCHMARK(BM_DecodeAndCachePage)->Unit(benchmark::kMillisecond);

void BM_ReadUser10k(benchmark::State &state)
{
    QTemporaryDir dir;
    LocalDatabase db(dir.filePath("cache.db"));
    QList<QJsonObject> rows;
    for (int i = 0; i < 20000; ++i)
        rows.append(makePerson(i, i % 2 ? QStringLiteral("u2") : QStringLiteral("u1"), true));
    db.cachePersons(rows);
    for (auto _ : state) {
        const QList<QJsonObject> read = db.getCachedPersons(QStringLiteral("u1"));
        if (read.size() != 10000)
            state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(read);
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_ReadUser10k)->Unit(benchmark::kMillisecond);

void BM_Write100k_LocalDatabase(benchmark::State &state)
{
    const QList<QJsonObject> &rows = bigBatch();
    for (auto _ : state) {
        state.PauseTiming();
        auto dir = std::make_unique<QTemporaryDir>();
        LocalDatabase db(dir->filePath("cache.db"));
        db.getCachedPersons(QStringLiteral("u1"));  // open and create outside the timing
        state.ResumeTiming();
        db.cachePersons(rows);
        state.PauseTiming();
        dir.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * rows.size());
}
BENCHMARK(BM_Write100k_LocalDatabase)->Unit(benchmark::kMillisecond)->Iterations(5);

// The floor: the same rows through one bound statement in one transaction.
void BM_Write100k_BareStatement(benchmark::State &state)
{
    const QList<QJsonObject> &rows = bigBatch();
    const char *keys[] = {"id", "user_id", "name", "company", "phone", "tags", "value_score", "is_active", "created_at", "updated_at"};
    QStringList keyNames;
    for (const char *key : keys)
        keyNames.append(QString::fromLatin1(key));
    const QByteArray sql = "INSERT OR REPLACE INTO persons (id, user_id, name, company, phone, tags, value_score, is_active, "
                           "created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
    for (auto _ : state) {
        state.PauseTiming();
        auto dir = std::make_unique<QTemporaryDir>();
        sqlite3 *db = nullptr;
        sqlite3_open(dir->filePath("bare.db").toUtf8().constData(), &db);
        sqlite3_exec(db, CacheSchema::findTable(u"persons")->createStatement().toUtf8().constData(), nullptr, nullptr, nullptr);
        state.ResumeTiming();

        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_stmt *statement = nullptr;
        sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &statement, nullptr);
        for (const QJsonObject &row : rows) {
            for (int k = 0; k < keyNames.size(); ++k) {
                const QJsonValue value = row.value(keyNames[k]);
                if (value.isDouble()) {
                    sqlite3_bind_int64(statement, k + 1, value.toInteger());
                } else {
                    const QByteArray utf8 = value.toString().toUtf8();
                    sqlite3_bind_text(statement, k + 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
                }
            }
            if (sqlite3_step(statement) != SQLITE_DONE)
                state.SkipWithError(sqlite3_errmsg(db));
            sqlite3_reset(statement);
        }
        sqlite3_finalize(statement);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);

        state.PauseTiming();
        sqlite3_close(db);
        dir.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * rows.size());
}
BENCHMARK(BM_Write100k_BareStatement)->Unit(benchmark::kMillisecond)->Iterations(5);

// Prints the console report and keeps the mean times for the ratio line.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs)
            times[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto ours = reporter.times.find("BM_Write100k_LocalDatabase/iterations:5");
    const auto bare = reporter.times.find("BM_Write100k_BareStatement/iterations:5");
    if (ours != reporter.times.end() && bare != reporter.times.end() && bare->second > 0)
        std::printf("LocalDatabase / bare statement, 100000 rows: %.2fx (target <= 1.5x)\n", ours->second / bare->second);
    benchmark::Shutdown();
    return 0;
}
