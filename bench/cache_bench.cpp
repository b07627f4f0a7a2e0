// Cache write and read costs: a pulled page (new people and rewritten ones),
// a large offline read, and LocalDatabase against a bare prepared statement
// that does only what SQLite needs: values already UTF-8, bound in place, the
// same columns and the same upsert. LocalDatabase writes from the reply's text
// as the people service and the money list hand it over, and from parsed
// records for reference.
#include "services/cache_schema.h"
#include "services/local_database.h"
#include "utils/record_text.h"

#include <benchmark/benchmark.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace {

constexpr int kBigBatch = 100000;
constexpr int kPageRows = 500;
constexpr int kCachedPeople = 10000;

// Ids of one width, so that a later page can take new ids in place: in
// order, or spread like the server's random ones.
QString personId(int i, bool random = false)
{
    if (!random)
        return QStringLiteral("person-%1").arg(i, 16, 10, QLatin1Char('0'));
    quint64 x = quint64(i) + 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    x ^= x >> 31;
    return QStringLiteral("person-%1").arg(x, 16, 16, QLatin1Char('0'));
}

// A person as the server sends one: lists as lists, a key without a column.
// Without lists, tags and contacts arrive as JSON text.
QJsonObject makePerson(int i, const QString &user, bool withLists)
{
    QJsonObject p{
        {"id", personId(i)},
        {"user_id", user},
        {"name", QStringLiteral("联系人%1").arg(i)},
        {"company", QStringLiteral("某某科技有限公司")},
        {"title", QStringLiteral("产品经理")},
        {"phone", QStringLiteral("138%1").arg(i, 8, 10, QLatin1Char('0'))},
        {"email", QStringLiteral("person%1@example.com").arg(i)},
        {"wechat", QJsonValue::Null},
        {"address", QJsonValue::Null},
        {"notes", QStringLiteral("周末一起打球")},
        {"category", QJsonValue::Null},
        {"my_relation_type", i % 3 ? QStringLiteral("朋友") : QStringLiteral("同事")},
        {"value_score", i % 10},
        {"last_contact_date", QJsonValue::Null},
        {"introduced_by", QJsonValue::Null},
        {"is_active", true},
        {"created_at", "2024-03-05T10:11:12.345678"},
        {"updated_at", "2024-03-06T08:00:00.000000"},
    };
    const QJsonArray tags{"同事", "羽毛球"};
    const QJsonArray contacts{QJsonObject{{"type", "wechat"}, {"value", QStringLiteral("wx%1").arg(i)}}};
    if (withLists) {
        p.insert("tags", tags);
        p.insert("contacts", contacts);
        p.insert("relation_count", 3);
    } else {
        p.insert("tags", QString::fromUtf8(QJsonDocument(tags).toJson(QJsonDocument::Compact)));
        p.insert("contacts", QString::fromUtf8(QJsonDocument(contacts).toJson(QJsonDocument::Compact)));
    }
    return p;
}

QList<QJsonObject> makeRows(int first, int count, bool withLists)
{
    QList<QJsonObject> rows;
    rows.reserve(count);
    for (int i = first; i < first + count; ++i)
        rows.append(makePerson(i, QStringLiteral("u1"), withLists));
    return rows;
}

// The page text with the ids of the people from `first` on written over its
// ids in place: no new text is built, and nothing else in the page changes.
void renumberPage(QByteArray &text, int first, bool random)
{
    const QByteArray marker = "\"id\":\"";
    qsizetype at = 0;
    for (int i = first; (at = text.indexOf(marker, at)) >= 0; ++i) {
        at += marker.size();
        const QByteArray id = personId(i, random).toUtf8();
        std::memcpy(text.data() + at, id.constData(), size_t(id.size()));
    }
}

QByteArray pageText(int first, bool random = false)
{
    QJsonArray records;
    for (const QJsonObject &row : makeRows(first, kPageRows, true))
        records.append(row);
    QByteArray text = QJsonDocument(QJsonObject{{"items", records}}).toJson(QJsonDocument::Compact);
    renumberPage(text, first, random);
    return text;
}

const QList<QJsonObject> &bigBatch(bool withLists)
{
    static const QList<QJsonObject> flat = makeRows(0, kBigBatch, false);
    static const QList<QJsonObject> lists = makeRows(0, kBigBatch, true);
    return withLists ? lists : flat;
}

// The same rows as the JSON text of one array.
const QByteArray &bigBatchText(bool withLists)
{
    auto text = [](const QList<QJsonObject> &rows) {
        QJsonArray records;
        for (const QJsonObject &row : rows)
            records.append(row);
        return QJsonDocument(records).toJson(QJsonDocument::Compact);
    };
    static const QByteArray flat = text(bigBatch(false));
    static const QByteArray lists = text(bigBatch(true));
    return withLists ? lists : flat;
}

// A transaction as the money list sends one: person ids and tags as lists,
// enum-like values in capitals, amounts with cents, names without a column.
QJsonObject makeTransaction(int i)
{
    return QJsonObject{
        {"id", QStringLiteral("txn-%1").arg(i, 16, 10, QLatin1Char('0'))},
        {"user_id", "u1"},
        {"person_id", personId(i % 200)},
        {"person_ids", QJsonArray{personId(i % 200), personId(i % 7)}},
        {"account_id", "account-cash"},
        {"target_account_id", QJsonValue::Null},
        {"category_id", "category-food"},
        {"direction", i % 4 ? "EXPENSE" : "INCOME"},
        {"type", "Daily"},
        {"amount", double(i * 37 % 100000) / 100},
        {"currency", "CNY"},
        {"description", QStringLiteral("午饭 %1").arg(i)},
        {"date", "2024-03-05"},
        {"category", QJsonValue::Null},
        {"receipt_image", QJsonValue::Null},
        {"tags", QJsonArray{"工作餐"}},
        {"is_active", true},
        {"created_at", "2024-03-05T12:00:00.123456"},
        {"updated_at", "2024-03-05T12:00:00.123456"},
        {"person_name", QStringLiteral("联系人%1").arg(i % 200)},
        {"account_name", QStringLiteral("现金")},
    };
}

// The transactions as the service caches them, normalised, and the reply's text.
const QList<QJsonObject> &transactionBatch()
{
    static const QList<QJsonObject> rows = [] {
        QList<QJsonObject> out;
        out.reserve(kBigBatch);
        for (int i = 0; i < kBigBatch; ++i)
            out.append(normalizeEnumFields(makeTransaction(i)));
        return out;
    }();
    return rows;
}

const QByteArray &transactionBatchText()
{
    static const QByteArray text = [] {
        QJsonArray records;
        for (int i = 0; i < kBigBatch; ++i)
            records.append(makeTransaction(i));
        return QJsonDocument(records).toJson(QJsonDocument::Compact);
    }();
    return text;
}

// --- The bare statement -------------------------------------------------------

using Cell = std::variant<std::monostate, qint64, std::string, double>;
using EncodedRow = std::vector<Cell>;

// The rows as SQLite takes them, one cell per column: what LocalDatabase
// works out per row, done once outside the timing.
std::vector<EncodedRow> encode(const QList<QJsonObject> &rows, const CacheSchema::Table &table)
{
    std::vector<EncodedRow> out;
    out.reserve(rows.size());
    for (const QJsonObject &row : rows) {
        EncodedRow cells;
        for (const CacheSchema::Column &column : table.columns) {
            const QJsonValue value = row.value(QLatin1StringView(column.name));
            if (value.isBool())
                cells.emplace_back(qint64(value.toBool()));
            else if (value.isDouble() && double(value.toInteger()) == value.toDouble())
                cells.emplace_back(value.toInteger());
            else if (value.isDouble())
                cells.emplace_back(value.toDouble());
            else if (value.isString())
                cells.emplace_back(value.toString().toStdString());
            else if (value.isArray())
                cells.emplace_back(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact).toStdString());
            else if (QLatin1StringView(column.name) == QLatin1StringView("locally_updated"))
                cells.emplace_back(qint64(0));
            else
                cells.emplace_back();
        }
        out.push_back(std::move(cells));
    }
    return out;
}

// The journal settings LocalDatabase opens with, so both pay the same commit.
void openBare(sqlite3 **db, const QString &path, const CacheSchema::Table &table)
{
    sqlite3_open(path.toUtf8().constData(), db);
    sqlite3_exec(*db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    sqlite3_exec(*db, table.createStatement().toUtf8().constData(), nullptr, nullptr, nullptr);
}

void writeBare(benchmark::State &state, sqlite3 *db, sqlite3_stmt *statement, const std::vector<EncodedRow> &rows)
{
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    for (const EncodedRow &row : rows) {
        for (size_t c = 0; c < row.size(); ++c) {
            const int index = int(c + 1);
            if (const auto *text = std::get_if<std::string>(&row[c]))
                sqlite3_bind_text(statement, index, text->data(), int(text->size()), SQLITE_STATIC);
            else if (const auto *number = std::get_if<qint64>(&row[c]))
                sqlite3_bind_int64(statement, index, *number);
            else if (const auto *real = std::get_if<double>(&row[c]))
                sqlite3_bind_double(statement, index, *real);
            else
                sqlite3_bind_null(statement, index);
        }
        if (sqlite3_step(statement) != SQLITE_DONE)
            state.SkipWithError(sqlite3_errmsg(db));
        sqlite3_reset(statement);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

// --- Benchmarks -------------------------------------------------------------------

// A cache of 10,000 people, as a page of new people finds it: every
// iteration's page is taken out again outside the timing, so the table keeps
// its size however many iterations run.
struct PageCache {
    QTemporaryDir dir;
    LocalDatabase db{dir.filePath("cache.db")};
    sqlite3 *side = nullptr;

    explicit PageCache(bool random)
    {
        QList<QJsonObject> people = makeRows(1 << 30, kCachedPeople, true);  // ids no page takes
        for (QJsonObject &person : people)
            person.insert("id", personId(person.value("phone").toString().mid(3).toInt(), random));
        db.cachePersons(people);
        sqlite3_open(dir.filePath("cache.db").toUtf8().constData(), &side);
        sqlite3_busy_timeout(side, 5000);
    }
    ~PageCache() { sqlite3_close(side); }

    void dropPage(int first, bool random)
    {
        sqlite3_exec(side, "BEGIN", nullptr, nullptr, nullptr);
        for (int i = first; i < first + kPageRows; ++i) {
            const std::string sql = "DELETE FROM persons WHERE id = '" + personId(i, random).toStdString() + "'";
            sqlite3_exec(side, sql.c_str(), nullptr, nullptr, nullptr);
        }
        sqlite3_exec(side, "COMMIT", nullptr, nullptr, nullptr);
    }
};

// A pulled page: the reply's text decoded and its people cached, as the
// people service writes a page. `state.range(0)`: 0 for the same 500 people
// rewritten, 1 for new people with ids in order in every iteration, 2 for new
// people with random ids (as the server makes them: each lands elsewhere in
// the id index, so SQLite writes more pages).
void BM_DecodeAndCachePage(benchmark::State &state)
{
    const bool fresh = state.range(0) != 0;
    const bool random = state.range(0) == 2;
    PageCache cache(random);
    int first = 0;
    QByteArray text = pageText(first, random);
    if (!fresh)
        cache.db.cacheJsonRecords(QStringLiteral("persons"), {text, "items", enumFieldKeys()});
    for (auto _ : state) {
        cache.db.cacheJsonRecords(QStringLiteral("persons"), {text, "items", enumFieldKeys()});
        if (fresh) {
            state.PauseTiming();
            cache.dropPage(first, random);
            first += kPageRows;
            renumberPage(text, first, random);
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations() * kPageRows);
    state.SetLabel(!fresh ? "rewritten ids" : random ? "new random ids" : "new ids");
}
BENCHMARK(BM_DecodeAndCachePage)->Arg(1)->Arg(2)->Arg(0)->Unit(benchmark::kMillisecond);

// The people service's whole share of a page of new people: the records the
// screen shows parsed and normalised, and the cache written from the text.
void BM_ServicePage(benchmark::State &state)
{
    PageCache cache(false);
    int first = 0;
    QByteArray text = pageText(first);
    for (auto _ : state) {
        const QJsonArray records = QJsonDocument::fromJson(text).object().value("items").toArray();
        QList<QJsonObject> page;
        page.reserve(records.size());
        for (const QJsonValue &record : records)
            page.append(normalizeEnumFields(record.toObject()));
        cache.db.cacheJsonRecords(QStringLiteral("persons"), {text, "items", enumFieldKeys()});
        benchmark::DoNotOptimize(page);
        state.PauseTiming();
        cache.dropPage(first, false);
        first += kPageRows;
        renumberPage(text, first, false);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kPageRows);
}
BENCHMARK(BM_ServicePage)->Unit(benchmark::kMillisecond);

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

// 100,000 people into an empty table. `state.range(0)`: 1 for rows with lists,
// 0 for flat rows; `state.range(1)`: 1 from the text, 0 from parsed records.
void BM_Write100k_LocalDatabase(benchmark::State &state)
{
    const bool withLists = state.range(0) == 1;
    const bool fromText = state.range(1) == 1;
    const QList<QJsonObject> &rows = bigBatch(withLists);
    const QByteArray &text = bigBatchText(withLists);
    for (auto _ : state) {
        state.PauseTiming();
        auto dir = std::make_unique<QTemporaryDir>();
        LocalDatabase db(dir->filePath("cache.db"));
        db.getCachedPersons(QStringLiteral("u1"));  // open and create outside the timing
        state.ResumeTiming();
        if (fromText)
            db.cacheJsonRecords(QStringLiteral("persons"), {text});
        else
            db.cachePersons(rows);
        state.PauseTiming();
        dir.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * rows.size());
    state.SetLabel(fromText ? "from text" : "from records");
}
BENCHMARK(BM_Write100k_LocalDatabase)
    ->Args({1, 1})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({0, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// 100,000 transactions into an empty table, their enum-like values
// lower-cased. `state.range(0)`: 1 from the text, as the money list writes
// them, 0 from the normalised records, as it did before; 2 for the bare
// statement with the same rows pre-encoded.
void BM_Write100kTransactions(benchmark::State &state)
{
    const CacheSchema::Table &table = *CacheSchema::findTable(u"transactions");
    const QList<QJsonObject> &rows = transactionBatch();
    const QByteArray &text = transactionBatchText();
    const bool bare = state.range(0) == 2;
    const std::vector<EncodedRow> encoded = bare ? encode(rows, table) : std::vector<EncodedRow>();
    const std::string sql = table.upsertStatement().toStdString();
    for (auto _ : state) {
        state.PauseTiming();
        auto dir = std::make_unique<QTemporaryDir>();
        std::optional<LocalDatabase> db;
        sqlite3 *side = nullptr;
        if (bare) {
            openBare(&side, dir->filePath("bare.db"), table);
        } else {
            db.emplace(dir->filePath("cache.db"));
            db->getCachedTransactions(QStringLiteral("u1"));  // open and create outside the timing
        }
        state.ResumeTiming();
        if (bare) {
            sqlite3_stmt *statement = nullptr;
            sqlite3_prepare_v2(side, sql.data(), int(sql.size()), &statement, nullptr);
            writeBare(state, side, statement, encoded);
            sqlite3_finalize(statement);
        } else if (state.range(0) == 1) {
            db->cacheJsonRecords(QStringLiteral("transactions"), {text, {}, enumFieldKeys()});
        } else {
            db->cacheTransactions(rows);
        }
        state.PauseTiming();
        sqlite3_close(side);
        db.reset();
        dir.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * rows.size());
    state.SetLabel(bare ? "bare statement" : state.range(0) == 1 ? "from text" : "from records");
}
BENCHMARK(BM_Write100kTransactions)->Arg(1)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(5);

// The money list's whole share of a read of 1,000 transactions it mostly
// holds already: the reply parsed, each row normalised into the list shown,
// and the cache written. `state.range(0)`: 1 from the reply's text, as now;
// 0 from the normalised rows, as before.
void BM_TransactionListRead(benchmark::State &state)
{
    constexpr int rows = 1000;
    QJsonArray records;
    for (int i = 0; i < rows; ++i)
        records.append(makeTransaction(i));
    const QByteArray text = QJsonDocument(records).toJson(QJsonDocument::Compact);
    QTemporaryDir dir;
    LocalDatabase db(dir.filePath("cache.db"));
    db.cacheJsonRecords(QStringLiteral("transactions"), {text, {}, enumFieldKeys()});
    const bool fromText = state.range(0) == 1;
    for (auto _ : state) {
        const QJsonArray list = QJsonDocument::fromJson(text).array();
        QList<QJsonObject> shown;
        shown.reserve(list.size());
        for (const QJsonValue &value : list)
            shown.append(normalizeEnumFields(value.toObject()));
        if (fromText)
            db.cacheJsonRecords(QStringLiteral("transactions"), {text, {}, enumFieldKeys()});
        else
            db.cacheTransactions(shown);
        benchmark::DoNotOptimize(shown);
    }
    state.SetItemsProcessed(state.iterations() * rows);
    state.SetLabel(fromText ? "from text" : "from records");
}
BENCHMARK(BM_TransactionListRead)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The floor: the same rows, pre-encoded, through one statement in one transaction.
void BM_Write100k_BareStatement(benchmark::State &state)
{
    const CacheSchema::Table &table = *CacheSchema::findTable(u"persons");
    const std::vector<EncodedRow> rows = encode(bigBatch(state.range(0) == 1), table);
    const std::string sql = table.upsertStatement().toStdString();  // the upsert LocalDatabase runs
    for (auto _ : state) {
        state.PauseTiming();
        auto dir = std::make_unique<QTemporaryDir>();
        sqlite3 *db = nullptr;
        openBare(&db, dir->filePath("bare.db"), table);
        state.ResumeTiming();

        sqlite3_stmt *statement = nullptr;
        sqlite3_prepare_v2(db, sql.data(), int(sql.size()), &statement, nullptr);
        writeBare(state, db, statement, rows);
        sqlite3_finalize(statement);

        state.PauseTiming();
        sqlite3_close(db);
        dir.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * qint64(rows.size()));
}
BENCHMARK(BM_Write100k_BareStatement)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(5);

// Prints the console report and keeps the wall and processor times for the
// ratio lines (on a busy machine the processor time is the steadier one).
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs)
            times[run.benchmark_name()] = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
        ConsoleReporter::ReportRuns(runs);
    }
    std::pair<double, double> time(const std::string &name) const
    {
        const auto it = times.find(name);
        return it == times.end() ? std::pair{0.0, 0.0} : it->second;
    }
    std::map<std::string, std::pair<double, double>> times;
};

}  // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // With --benchmark_repetitions the mean of the repetitions counts.
    auto time = [&](const std::string &name) {
        const auto mean = reporter.time(name + "_mean");
        return mean.first > 0 ? mean : reporter.time(name);
    };
    for (const auto &[arg, what] : {std::pair{"1", "rows with lists"}, std::pair{"0", "flat rows"}}) {
        const auto bare = time(std::string("BM_Write100k_BareStatement/") + arg + "/iterations:5");
        for (const auto &[from, how] : {std::pair{"1", "from text"}, std::pair{"0", "from records"}}) {
            const auto ours = time(std::string("BM_Write100k_LocalDatabase/") + arg + "/" + from + "/iterations:5");
            if (ours.first > 0 && bare.first > 0)
                std::printf("LocalDatabase (%s) / bare statement, 100000 %s: %.2fx wall, %.2fx processor "
                            "(target <= 1.2x)\n",
                            how, what, ours.first / bare.first, ours.second / bare.second);
        }
    }
    const auto bareTransactions = time("BM_Write100kTransactions/2/iterations:5");
    for (const auto &[from, how] : {std::pair{"1", "from text"}, std::pair{"0", "from records"}}) {
        const auto ours = time(std::string("BM_Write100kTransactions/") + from + "/iterations:5");
        if (ours.first > 0 && bareTransactions.first > 0)
            std::printf("LocalDatabase (%s) / bare statement, 100000 transactions: %.2fx wall, %.2fx processor\n", how,
                        ours.first / bareTransactions.first, ours.second / bareTransactions.second);
    }
    for (const auto &[name, what] : {std::pair{"BM_DecodeAndCachePage/1", "500 new people decoded and cached"},
                                     std::pair{"BM_DecodeAndCachePage/2", "500 new people with random ids"},
                                     std::pair{"BM_DecodeAndCachePage/0", "500 people rewritten"},
                                     std::pair{"BM_ServicePage", "500 new people, the service's share"}}) {
        const auto page = time(name);
        if (page.first > 0)
            std::printf("%s: %.2f ms wall, %.2f ms processor (target < 5 ms)\n", what, page.first, page.second);
    }
    for (const auto &[from, how] : {std::pair{"1", "from text"}, std::pair{"0", "from records"}}) {
        const auto read = time(std::string("BM_TransactionListRead/") + from);
        if (read.first > 0)
            std::printf("1000 transactions read and cached (%s): %.2f ms wall, %.2f ms processor\n", how, read.first,
                        read.second);
    }
    benchmark::Shutdown();
    return 0;
}
