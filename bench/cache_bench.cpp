// Cache write and read costs: a pulled page (new people and rewritten ones),
// a large offline read, and LocalDatabase against a bare prepared statement
// that does only what SQLite needs: values already UTF-8 and laid out in
// order, bound in place, into a file LocalDatabase made (the same table, its
// indexes and page size, the same log). The floor
// is a plain INSERT of the same rows; the cache's own upsert through the bare
// statement is printed beside it. LocalDatabase writes from the reply's text
// as the people, task and money list services hand it over, and from parsed
// records for reference.
#include "cache_cells.h"

#include "models/record_text.h"
#include "services/cache_schema.h"
#include "services/local_database.h"
#include "services/person_service.h"
#include "utils/json/json_reader.h"

#include <benchmark/benchmark.h>

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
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

// The rows as SQLite takes them, one cell per column, row after row in one
// array, their texts' bytes one after the other in one buffer: what
// LocalDatabase works out per row, done once outside the timing, and read
// in order as a reply's text is.
struct EncodedRows {
    enum class Kind : quint8 { Null, Integer, Real, Text };
    struct Cell {
        Kind kind = Kind::Null;
        qint64 integer = 0;
        double real = 0;
        size_t offset = 0;
        size_t size = 0;
    };
    size_t columns = 0;
    std::vector<Cell> cells;
    std::string text;

    size_t rows() const { return columns ? cells.size() / columns : 0; }
    void add(Kind kind, qint64 integer = 0, double real = 0) { cells.push_back({kind, integer, real, 0, 0}); }
    void addText(const QByteArray &bytes)
    {
        cells.push_back({Kind::Text, 0, 0, text.size(), size_t(bytes.size())});
        text.append(bytes.constData(), size_t(bytes.size()));
    }
};

EncodedRows encode(const QList<QJsonObject> &rows, const CacheSchema::Table &table)
{
    using Kind = EncodedRows::Kind;
    EncodedRows out;
    out.columns = table.columns.size();
    out.cells.reserve(size_t(rows.size()) * out.columns);
    for (const QJsonObject &row : rows) {
        for (const CacheSchema::Column &column : table.columns) {
            const QJsonValue value = row.value(QLatin1StringView(column.name));
            if (value.isBool())
                out.add(Kind::Integer, qint64(value.toBool()));
            else if (value.isDouble() && double(value.toInteger()) == value.toDouble())
                out.add(Kind::Integer, value.toInteger());
            else if (value.isDouble())
                out.add(Kind::Real, 0, value.toDouble());
            else if (value.isString())
                out.addText(value.toString().toUtf8());
            else if (value.isArray())
                out.addText(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
            else if (value.isObject())
                out.addText(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
            else if (QLatin1StringView(column.name) == QLatin1StringView("locally_updated"))
                out.add(Kind::Integer, 0);
            else
                out.add(Kind::Null);
        }
    }
    return out;
}

// A cache file as LocalDatabase makes it (its page size, its log, every table
// with its indexes), opened bare with the settings LocalDatabase writes with:
// both write the same rows into the same table and pay the same commit.
void openBare(sqlite3 **db, const QString &path)
{
    {
        LocalDatabase made(path);
        made.getCachedPersons(QStringLiteral("u1"));  // opens it and creates every table
    }
    // Without a lock around every bind and step, as the cache's own connection.
    sqlite3_open_v2(path.toUtf8().constData(), db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    sqlite3_exec(*db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    const auto pragma = [&](const char *sql) {
        std::string answer;
        sqlite3_exec(
            *db, sql,
            [](void *out, int, char **values, char **) {
            *static_cast<std::string *>(out) = values[0] ? values[0] : "";
            return 0;
            },
            &answer, nullptr);
        return answer;
    };
    if (pragma("PRAGMA journal_mode") != "wal"
        || pragma("PRAGMA page_size") != std::to_string(LocalDatabase::pageBytes))
        std::abort();  // not the file the cache writes
}

// Gives SQLite's error text of a row it refused, nullptr when every row went in.
const char *writeBare(sqlite3 *db, sqlite3_stmt *statement, const EncodedRows &rows)
{
    const char *error = nullptr;
    using Kind = EncodedRows::Kind;
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    const EncodedRows::Cell *cell = rows.cells.data();
    for (size_t r = 0; r < rows.rows(); ++r) {
        for (size_t c = 0; c < rows.columns; ++c, ++cell) {
            const int index = int(c + 1);
            switch (cell->kind) {
            case Kind::Text:
                sqlite3_bind_text(statement, index, rows.text.data() + cell->offset, int(cell->size), SQLITE_STATIC);
                break;
            case Kind::Integer:
                sqlite3_bind_int64(statement, index, cell->integer);
                break;
            case Kind::Real:
                sqlite3_bind_double(statement, index, cell->real);
                break;
            case Kind::Null:
                sqlite3_bind_null(statement, index);
                break;
            }
        }
        if (sqlite3_step(statement) != SQLITE_DONE)
            error = sqlite3_errmsg(db);
        sqlite3_reset(statement);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    return error;
}

// The statements a bare write runs: a plain INSERT of every column, the
// floor, or the upsert LocalDatabase runs.
enum BareStatement { PlainInsert = 0, Upsert = 1 };

std::string bareStatement(const CacheSchema::Table &table, BareStatement which)
{
    if (which == Upsert)
        return table.upsertStatement().toStdString();
    const QStringList names = table.columnNames();
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(table.tableName(), names.join(QStringLiteral(", ")),
             QStringList(names.size(), QStringLiteral("?")).join(QStringLiteral(", ")))
        .toStdString();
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

// Out of line, so that a profiler can take this part alone.
[[gnu::noinline]] void servicePageShare(LocalDatabase &db, const QByteArray &text)
{
    std::optional<QList<Person>> page = PersonService::takeListReply(db, text);
    if (!page || page->size() != kPageRows)
        std::abort();
    benchmark::DoNotOptimize(page);
}

// The people service's whole share of a page of new people, as it takes a
// reply: the records the screen shows parsed and normalised, and the cache
// written from the text.
// `state.range(0)`: 1 with random ids like the server's, 0 with ids in order.
void BM_ServicePage(benchmark::State &state)
{
    const bool random = state.range(0) == 1;
    PageCache cache(random);
    int first = 0;
    QByteArray text = pageText(first, random);
    for (auto _ : state) {
        servicePageShare(cache.db, text);
        state.PauseTiming();
        cache.dropPage(first, random);
        first += kPageRows;
        renumberPage(text, first, random);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kPageRows);
    state.SetLabel(random ? "new random ids" : "new ids");
}
BENCHMARK(BM_ServicePage)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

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

// Opening a cache of range(0) people, as every start does: the quick check of
// the file (one pass over its pages) and the schema version, then one read.
void BM_OpenCache(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("cache.db");
    {
        LocalDatabase db(path);
        QList<QJsonObject> rows;
        for (int i = 0; i < state.range(0); ++i)
            rows.append(makePerson(i, QStringLiteral("u1"), true));
        db.cachePersons(rows);
    }
    for (auto _ : state) {
        LocalDatabase db(path);
        benchmark::DoNotOptimize(db.getLocallyUpdatedIds("persons"));
    }
    state.counters["file_MB"] = double(QFileInfo(path).size()) / (1 << 20);
}
BENCHMARK(BM_OpenCache)->Arg(0)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Each iteration writes into a fresh cache, opened and created outside the timing.
template <typename Write>
void timeFreshCacheWrites(benchmark::State &state, Write write)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto dir = std::make_unique<QTemporaryDir>();
        LocalDatabase db(dir->filePath("cache.db"));
        db.getCachedPersons(QStringLiteral("u1"));  // opens it and creates every table
        state.ResumeTiming();
        write(db);
        state.PauseTiming();
        dir.reset();
        state.ResumeTiming();
    }
}

// Each iteration writes the pre-encoded rows into a fresh table through one
// statement in one transaction.
void timeBareWrites(benchmark::State &state, const CacheSchema::Table &table, const EncodedRows &rows,
                    BareStatement which)
{
    const std::string sql = bareStatement(table, which);
    for (auto _ : state) {
        state.PauseTiming();
        auto dir = std::make_unique<QTemporaryDir>();
        sqlite3 *db = nullptr;
        openBare(&db, dir->filePath("bare.db"));
        state.ResumeTiming();

        sqlite3_stmt *statement = nullptr;
        sqlite3_prepare_v2(db, sql.data(), int(sql.size()), &statement, nullptr);
        if (const char *error = writeBare(db, statement, rows))
            state.SkipWithError(error);
        sqlite3_finalize(statement);

        state.PauseTiming();
        sqlite3_close(db);
        dir.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * qint64(rows.rows()));
    state.SetLabel(which == Upsert ? "upsert" : "plain INSERT");
}

// 100,000 people into an empty table. `state.range(0)`: 1 for rows with lists,
// 0 for flat rows; `state.range(1)`: 1 from the text, 0 from parsed records.
void BM_Write100k_LocalDatabase(benchmark::State &state)
{
    const bool withLists = state.range(0) == 1;
    const bool fromText = state.range(1) == 1;
    const QList<QJsonObject> &rows = bigBatch(withLists);
    const QByteArray &text = bigBatchText(withLists);
    timeFreshCacheWrites(state, [&](LocalDatabase &db) {
        if (fromText)
            db.cacheJsonRecords(QStringLiteral("persons"), {text});
        else
            db.cachePersons(rows);
    });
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

// The floor: the same rows, pre-encoded, through one plain INSERT in one
// transaction; and through the cache's upsert. `state.range(0)`: 1 for rows
// with lists, 0 for flat rows; `state.range(1)`: the statement.
void BM_Write100k_BareStatement(benchmark::State &state)
{
    const CacheSchema::Table &table = *CacheSchema::findTable(u"persons");
    timeBareWrites(state, table, encode(bigBatch(state.range(0) == 1), table), BareStatement(state.range(1)));
}
BENCHMARK(BM_Write100k_BareStatement)
    ->ArgsProduct({{1, 0}, {PlainInsert, Upsert}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// --- Tasks ------------------------------------------------------------------------

constexpr int kTaskListRows = 200;  // the task list asks for at most 200

// A task as the server sends one: people as a list, the reminder as a map,
// an amount with cents, keys without a column, an enum text upper-cased.
QJsonObject makeTask(int i)
{
    const bool dated = i % 4 != 0;
    return QJsonObject{
        {"id", QStringLiteral("task-%1").arg(i, 16, 10, QLatin1Char('0'))},
        {"user_id", "u1"},
        {"person_id", QStringLiteral("person-%1").arg(i % 97, 16, 10, QLatin1Char('0'))},
        {"person_ids",
         QJsonArray{QStringLiteral("person-%1").arg(i % 97, 16, 10, QLatin1Char('0')),
                    QStringLiteral("person-%1").arg(i % 89, 16, 10, QLatin1Char('0'))}},
        {"title", QStringLiteral("整理第%1季度的报销单据").arg(i % 4 + 1)},
        {"description", QStringLiteral("发票和行程单一起交给财务")},
        {"status", i % 3 ? QStringLiteral("pending") : QStringLiteral("IN_PROGRESS")},
        {"priority", i % 2 ? QStringLiteral("high") : QStringLiteral("medium")},
        {"importance", "important"},
        {"urgency", "not_urgent"},
        {"budget_amount", i % 5 ? QJsonValue(QJsonValue::Null) : QJsonValue(199.5 + i % 10)},
        {"start_date", dated ? QJsonValue("2026-05-01") : QJsonValue(QJsonValue::Null)},
        {"end_date",
         dated ? QJsonValue(QStringLiteral("2026-05-%1").arg(i % 28 + 1, 2, 10, QLatin1Char('0')))
               : QJsonValue(QJsonValue::Null)},
        {"start_time", QJsonValue::Null},
        {"end_time", "18:00"},
        {"is_all_day", i % 2 == 0},
        {"reminder",
         i % 2 ? QJsonValue(QJsonObject{{"enabled", true}, {"minutes_before", 15}}) : QJsonValue(QJsonValue::Null)},
        {"is_recurring", false},
        {"recurrence_pattern", QJsonValue::Null},
        {"recurrence_interval", 1},
        {"calendar_type", "solar"},
        {"lunar_month", QJsonValue::Null},
        {"lunar_day", QJsonValue::Null},
        {"notes", QJsonValue::Null},
        {"is_active", true},
        {"created_at", "2026-04-20T10:11:12.345678"},
        {"updated_at", "2026-04-21T08:00:00.000000"},
        {"next_reminder_at", dated ? QJsonValue("2026-05-01T08:45:00") : QJsonValue(QJsonValue::Null)},
        {"quadrant", "important_not_urgent"},
    };
}

const QList<QJsonObject> &taskRecords(int count)
{
    static std::map<int, QList<QJsonObject>> made;
    QList<QJsonObject> &records = made[count];
    if (records.isEmpty()) {
        for (int i = 0; i < count; ++i)
            records.append(makeTask(i));
    }
    return records;
}

// The tasks' text as the list reply carries it, and the records as the
// service normalises them.
const QByteArray &taskText(int count)
{
    static std::map<int, QByteArray> made;
    QByteArray &text = made[count];
    if (text.isEmpty()) {
        QJsonArray records;
        for (const QJsonObject &task : taskRecords(count))
            records.append(task);
        text = QJsonDocument(records).toJson(QJsonDocument::Compact);
    }
    return text;
}

QList<QJsonObject> normalisedTasks(int count)
{
    QList<QJsonObject> records;
    for (const QJsonObject &task : taskRecords(count))
        records.append(normalizeEnumFields(task));
    return records;
}

// 100,000 tasks into an empty table: `state.range(0)` 1 from the text with the
// enum texts lower-cased, 0 from the records the service normalised.
void BM_WriteTasks100k_LocalDatabase(benchmark::State &state)
{
    const bool fromText = state.range(0) == 1;
    const QList<QJsonObject> records = normalisedTasks(kBigBatch);
    const QByteArray &text = taskText(kBigBatch);
    timeFreshCacheWrites(state, [&](LocalDatabase &db) {
        if (fromText)
            db.cacheJsonRecords(QStringLiteral("tasks"), {text, {}, enumFieldKeys()});
        else
            db.cacheTasks(records);
    });
    state.SetItemsProcessed(state.iterations() * kBigBatch);
    state.SetLabel(fromText ? "from text" : "from records");
}
BENCHMARK(BM_WriteTasks100k_LocalDatabase)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(5);

// `state.range(0)`: the statement.
void BM_WriteTasks100k_BareStatement(benchmark::State &state)
{
    const CacheSchema::Table &table = *CacheSchema::findTable(u"tasks");
    timeBareWrites(state, table, encode(normalisedTasks(kBigBatch), table), BareStatement(state.range(0)));
}
BENCHMARK(BM_WriteTasks100k_BareStatement)->Arg(PlainInsert)->Arg(Upsert)->Unit(benchmark::kMillisecond)->Iterations(5);

// The task service's share of a list of 200 tasks the cache already holds (a
// refresh): the reply parsed and normalised into the list shown, and the cache
// written. `state.range(0)`: 1 from the reply's text, 0 from the normalised
// records, as the service wrote them before, 2 the list alone, unwritten.
void BM_TaskListRefresh(benchmark::State &state)
{
    const bool fromText = state.range(0) == 1;
    const bool write = state.range(0) != 2;
    QTemporaryDir dir;
    LocalDatabase db(dir.filePath("cache.db"));
    db.cacheTasks(normalisedTasks(kTaskListRows));
    const QByteArray &text = taskText(kTaskListRows);
    for (auto _ : state) {
        const QJsonArray items = QJsonDocument::fromJson(text).array();
        QList<QJsonObject> tasks;
        tasks.reserve(items.size());
        for (const QJsonValue &item : items)
            tasks.append(normalizeEnumFields(item.toObject()));
        if (fromText)
            db.cacheJsonRecords(QStringLiteral("tasks"), {text, {}, enumFieldKeys()});
        else if (write)
            db.cacheTasks(tasks);
        benchmark::DoNotOptimize(tasks);
    }
    state.SetItemsProcessed(state.iterations() * kTaskListRows);
    state.SetLabel(fromText ? "from text" : write ? "from records" : "list alone");
}
BENCHMARK(BM_TaskListRefresh)->Arg(1)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);

// --- Transactions -----------------------------------------------------------------

// 100,000 transactions into an empty table: `state.range(0)` 1 from the text
// with the enum texts lower-cased, as the money list writes them, 0 from the
// normalised records, as it did before.
void BM_WriteTransactions100k_LocalDatabase(benchmark::State &state)
{
    const bool fromText = state.range(0) == 1;
    const QList<QJsonObject> &rows = transactionBatch();
    const QByteArray &text = transactionBatchText();
    timeFreshCacheWrites(state, [&](LocalDatabase &db) {
        if (fromText)
            db.cacheJsonRecords(QStringLiteral("transactions"), {text, {}, enumFieldKeys()});
        else
            db.cacheTransactions(rows);
    });
    state.SetItemsProcessed(state.iterations() * rows.size());
    state.SetLabel(fromText ? "from text" : "from records");
}
BENCHMARK(BM_WriteTransactions100k_LocalDatabase)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(5);

// `state.range(0)`: the statement.
void BM_WriteTransactions100k_BareStatement(benchmark::State &state)
{
    const CacheSchema::Table &table = *CacheSchema::findTable(u"transactions");
    timeBareWrites(state, table, encode(transactionBatch(), table), BareStatement(state.range(0)));
}
BENCHMARK(BM_WriteTransactions100k_BareStatement)
    ->Arg(PlainInsert)
    ->Arg(Upsert)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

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

// --- The yardstick's rows ----------------------------------------------------------

// Every row of the table in both files, column by column with its storage
// class and its bytes, in id order.
bool sameStoredRows(const QString &a, const QString &b, const CacheSchema::Table &table)
{
    sqlite3 *first = nullptr;
    sqlite3 *second = nullptr;
    sqlite3_open(a.toUtf8().constData(), &first);
    sqlite3_open(b.toUtf8().constData(), &second);
    const std::string sql = "SELECT * FROM " + table.tableName().toStdString() + " ORDER BY id";
    sqlite3_stmt *x = nullptr;
    sqlite3_stmt *y = nullptr;
    sqlite3_prepare_v2(first, sql.c_str(), -1, &x, nullptr);
    sqlite3_prepare_v2(second, sql.c_str(), -1, &y, nullptr);
    bool same = x && y && sqlite3_column_count(x) == sqlite3_column_count(y);
    qint64 rows = 0;
    while (same) {
        const int stepX = sqlite3_step(x);
        const int stepY = sqlite3_step(y);
        same = stepX == stepY && (stepX == SQLITE_ROW || stepX == SQLITE_DONE);
        if (!same || stepX == SQLITE_DONE)
            break;
        ++rows;
        for (int c = 0; same && c < sqlite3_column_count(x); ++c) {
            const int type = sqlite3_column_type(x, c);
            same = type == sqlite3_column_type(y, c);
            if (type == SQLITE_INTEGER)
                same = same && sqlite3_column_int64(x, c) == sqlite3_column_int64(y, c);
            else if (type == SQLITE_FLOAT)
                same = same && sqlite3_column_double(x, c) == sqlite3_column_double(y, c);
            else if (type != SQLITE_NULL)
                same = same && sqlite3_column_bytes(x, c) == sqlite3_column_bytes(y, c)
                    && std::memcmp(sqlite3_column_blob(x, c), sqlite3_column_blob(y, c),
                                   size_t(sqlite3_column_bytes(x, c)))
                        == 0;
        }
    }
    sqlite3_finalize(x);
    sqlite3_finalize(y);
    sqlite3_close(first);
    sqlite3_close(second);
    return same && rows > 0;
}

// Whether the floor writes the rows LocalDatabase writes from the text.
bool floorWritesTheSameRows(const CacheSchema::Table &table, const EncodedRows &rows, const QByteArray &text,
                            std::span<const QLatin1StringView> lowerCaseKeys)
{
    QTemporaryDir dir;
    const QString bare = dir.filePath("bare.db");
    const QString cache = dir.filePath("cache.db");
    sqlite3 *db = nullptr;
    openBare(&db, bare);
    const std::string sql = bareStatement(table, PlainInsert);
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(db, sql.data(), int(sql.size()), &statement, nullptr);
    const char *error = writeBare(db, statement, rows);
    sqlite3_finalize(statement);
    sqlite3_close(db);
    {
        LocalDatabase written(cache);
        written.cacheJsonRecords(table.tableName(), {text, {}, lowerCaseKeys});
    }
    return !error && sameStoredRows(bare, cache, table);
}

// --- Readers: the own reader against simdjson's On-Demand API -----------------------

using bench::Cells;
using bench::kSimdjsonPadding;
using bench::simdRecords;

// The own reader, as LocalDatabase reads a reply.
void ownRecords(QByteArrayView text, std::string_view arrayKey, Cells &cells)
{
    JsonReader reader(text);
    auto records = [&] {
        if (!reader.enterArray())
            return;
        do {
            if (reader.peek() != JsonReader::Kind::Object)
                reader.fail("has a record that is not an object");
            if (reader.enterObject()) {
                size_t position = 0;
                do {
                    const JsonReader::String key = reader.readKey();
                    std::string_view name(key.raw.data(), size_t(key.raw.size()));
                    std::string unescaped;
                    if (!key.plain) {
                        JsonReader::appendText(unescaped, key);
                        name = unescaped;
                    }
                    const int c = cells.columnOf(name, position++);
                    if (c < 0) {
                        reader.skipValue();
                        continue;
                    }
                    switch (reader.peek()) {
                    case JsonReader::Kind::Null:
                        reader.readNull();
                        cells.null(c);
                        break;
                    case JsonReader::Kind::Bool:
                        cells.integer(c, reader.readBool() ? 1 : 0);
                        break;
                    case JsonReader::Kind::Number:
                        cells.number(c, reader.readNumber());
                        break;
                    case JsonReader::Kind::String: {
                        const JsonReader::String value = reader.readString();
                        if (value.plain) {
                            cells.text(c, std::string_view(value.raw.data(), size_t(value.raw.size())));
                        } else {
                            cells.buffer.clear();
                            JsonReader::appendText(cells.buffer, value);
                            cells.text(c, cells.buffer);
                        }
                        break;
                    }
                    case JsonReader::Kind::Array:
                    case JsonReader::Kind::Object:
                        cells.buffer.clear();
                        reader.appendCompact(cells.buffer);
                        cells.text(c, cells.buffer);
                        break;
                    }
                } while (reader.nextInObject());
            }
            cells.endRow();
        } while (reader.nextInArray());
    };
    if (arrayKey.empty()) {
        records();
    } else if (reader.enterObject()) {
        do {
            const JsonReader::String key = reader.readKey();
            if (std::string_view(key.raw.data(), size_t(key.raw.size())) == arrayKey)
                records();
            else
                reader.skipValue();
        } while (reader.nextInObject());
    }
    reader.finish();
}

struct ReaderCase {
    const char *name;
    const CacheSchema::Table *table;
    const QByteArray *text;
    std::string_view arrayKey;
};

const ReaderCase &readerCase(int which)
{
    static const QByteArray page = pageText(0, true);
    static const std::vector<ReaderCase> cases = {
        {"a page of 500 people", CacheSchema::findTable(u"persons"), &page, "items"},
        {"100000 people with lists", CacheSchema::findTable(u"persons"), &bigBatchText(true), {}},
        {"100000 tasks", CacheSchema::findTable(u"tasks"), &taskText(kBigBatch), {}},
        {"100000 transactions", CacheSchema::findTable(u"transactions"), &transactionBatchText(), {}},
    };
    return cases[size_t(which)];
}

// Whether both readers give the same cells, byte for byte, for a case.
bool sameCells(const ReaderCase &c)
{
#ifdef QUILLMOSS_BENCH_SIMDJSON
    Cells own(*c.table, true);
    ownRecords(*c.text, c.arrayKey, own);
    Cells simd(*c.table, true);
    simdRecords(*c.text, c.arrayKey, simd);
    return own.digest() == simd.digest() && !own.digest().empty();
#else
    Q_UNUSED(c);
    return false;
#endif
}

// `state.range(0)`: the case; `state.range(1)`: 0 the own reader, 1 simdjson
// (its padded copy counted), 2 simdjson on text that has the room already.
void BM_ReadCells(benchmark::State &state)
{
    const ReaderCase &c = readerCase(int(state.range(0)));
    const int reader = int(state.range(1));
    QByteArray roomy = *c.text;
    roomy.reserve(roomy.size() + qsizetype(kSimdjsonPadding));
    quint64 sum = 0;
    for (auto _ : state) {
        Cells cells(*c.table, false);
        if (reader == 0)
            ownRecords(*c.text, c.arrayKey, cells);
#ifdef QUILLMOSS_BENCH_SIMDJSON
        else
            simdRecords(reader == 2 ? roomy : *c.text, c.arrayKey, cells);
#endif
        sum += cells.sum();
    }
    benchmark::DoNotOptimize(sum);
    state.SetBytesProcessed(state.iterations() * c.text->size());
    state.SetLabel(std::string(c.name)
                   + (reader == 0       ? ", own reader"
                          : reader == 1 ? ", simdjson, copied"
                                        : ", simdjson, in place"));
}
#ifdef QUILLMOSS_BENCH_SIMDJSON
BENCHMARK(BM_ReadCells)->ArgsProduct({{0, 1, 2, 3}, {0, 1, 2}})->Unit(benchmark::kMillisecond);
#else
BENCHMARK(BM_ReadCells)->ArgsProduct({{0, 1, 2, 3}, {0}})->Unit(benchmark::kMillisecond);
#endif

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
    // Each write beside its floor, the plain INSERT of the same rows, and the
    // cache's upsert through the bare statement.
    const auto printWrites = [&](const std::string &what, const std::string &ours, const std::string &bare) {
        const auto floor = time(bare + "0/iterations:5");
        const auto upsert = time(bare + "1/iterations:5");
        if (floor.first <= 0)
            return;
        std::printf("100000 %s: plain INSERT (the floor) %.1f ms wall, %.1f ms processor; bare upsert %.1f ms, "
                    "%.2fx wall\n",
                    what.c_str(), floor.first, floor.second, upsert.first, upsert.first / floor.first);
        for (const auto &[from, how] : {std::pair{"1", "from text"}, std::pair{"0", "from records"}}) {
            const auto write = time(ours + from + "/iterations:5");
            if (write.first > 0)
                std::printf("  LocalDatabase (%s): %.1f ms wall; %.2fx wall, %.2fx processor of the floor\n", how,
                            write.first, write.first / floor.first, write.second / floor.second);
        }
    };
    printWrites("people with lists", "BM_Write100k_LocalDatabase/1/", "BM_Write100k_BareStatement/1/");
    printWrites("flat people", "BM_Write100k_LocalDatabase/0/", "BM_Write100k_BareStatement/0/");
    printWrites("tasks", "BM_WriteTasks100k_LocalDatabase/", "BM_WriteTasks100k_BareStatement/");
    printWrites("transactions", "BM_WriteTransactions100k_LocalDatabase/", "BM_WriteTransactions100k_BareStatement/");
    // The ratios count only when the floor writes what the cache writes.
    if (time("BM_Write100k_BareStatement/1/0/iterations:5").first > 0
        || time("BM_WriteTasks100k_BareStatement/0/iterations:5").first > 0) {
        const CacheSchema::Table &persons = *CacheSchema::findTable(u"persons");
        const CacheSchema::Table &tasks = *CacheSchema::findTable(u"tasks");
        const CacheSchema::Table &transactions = *CacheSchema::findTable(u"transactions");
        const auto yesNo = [](bool same) { return same ? "yes" : "NO"; };
        std::printf("the floor writes the rows the cache writes from text: people with lists %s, flat people %s, "
                    "tasks %s, transactions %s\n",
                    yesNo(floorWritesTheSameRows(persons, encode(bigBatch(true), persons), bigBatchText(true), {})),
                    yesNo(floorWritesTheSameRows(persons, encode(bigBatch(false), persons), bigBatchText(false), {})),
                    yesNo(floorWritesTheSameRows(tasks, encode(normalisedTasks(kBigBatch), tasks), taskText(kBigBatch),
                                                 enumFieldKeys())),
                    yesNo(floorWritesTheSameRows(transactions, encode(transactionBatch(), transactions),
                                                 transactionBatchText(), enumFieldKeys())));
    }
    for (const auto &[name, what] :
         {std::pair{"BM_DecodeAndCachePage/1", "500 new people decoded and cached"},
          std::pair{"BM_DecodeAndCachePage/2", "500 new people with random ids"},
          std::pair{"BM_DecodeAndCachePage/0", "500 people rewritten"},
          std::pair{"BM_ServicePage/1", "500 new people with random ids, the service's share"},
          std::pair{"BM_ServicePage/0", "500 new people, the service's share"},
          std::pair{"BM_TaskListRefresh/1", "200 tasks refreshed, from text"},
          std::pair{"BM_TaskListRefresh/0", "200 tasks refreshed, from records"},
          std::pair{"BM_TaskListRefresh/2", "200 tasks parsed, no cache write"}}) {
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
    for (int which = 0; which < 4; ++which) {
        const auto own = time("BM_ReadCells/" + std::to_string(which) + "/0");
        const auto copied = time("BM_ReadCells/" + std::to_string(which) + "/1");
        const auto inPlace = time("BM_ReadCells/" + std::to_string(which) + "/2");
        if (own.first <= 0 || copied.first <= 0)
            continue;
        std::printf("reading %s: own reader %.2f ms; simdjson %.2f ms copied (%.2fx), %.2f ms in place (%.2fx), "
                    "processor time; same stored bytes: %s\n",
                    readerCase(which).name, own.second, copied.second, copied.second / own.second, inPlace.second,
                    inPlace.second / own.second, sameCells(readerCase(which)) ? "yes" : "NO");
    }
    benchmark::Shutdown();
    return 0;
}
