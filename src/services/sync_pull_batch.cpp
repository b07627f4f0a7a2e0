#include "services/sync_pull_batch.h"

#include "models/record_text.h"
#include "services/api_client.h"
#include "services/local_database.h"
#include "utils/json/exceptions.h"
#include "utils/json/json_reader.h"
#include "utils/json/json_value.h"

#include <QJsonValue>

#include <string>
#include <utility>

namespace {

// A key's text, unescaped when it has escapes.
QByteArrayView keyText(JsonReader::String key, std::string &buffer)
{
    if (key.plain)
        return key.raw;
    buffer.clear();
    JsonReader::appendText(buffer, key);
    return QByteArrayView(buffer.data(), qsizetype(buffer.size()));
}

// The text jStr gives for the value once Qt has parsed it; nullopt for null.
// Record ids and stamps are compared in this form, as the parsed records were.
std::optional<QString> textForm(JsonReader &reader)
{
    switch (reader.peek()) {
    case JsonReader::Kind::Null:
        reader.readNull();
        return std::nullopt;
    case JsonReader::Kind::Bool:
        return reader.readBool() ? QStringLiteral("true") : QStringLiteral("false");
    case JsonReader::Kind::Number: {
        const JsonReader::Number number = reader.readNumber();
        return jStr(number.isInteger ? QJsonValue(number.integer) : QJsonValue(number.real));
    }
    case JsonReader::Kind::String: {
        const JsonReader::String text = reader.readString();
        if (text.plain)
            return QString::fromUtf8(text.raw.data(), text.raw.size());
        // Rare: Qt decodes the escapes, so that unpaired surrogates stay as it keeps them.
        return ApiClient::parseJson('"' + text.raw.toByteArray() + '"').toString();
    }
    case JsonReader::Kind::Array:
    case JsonReader::Kind::Object:
        break;
    }
    std::string compact;
    reader.appendCompact(compact);
    return QString::fromUtf8(compact.data(), qsizetype(compact.size()));
}

// What a reply's array of records holds for the paging loop and for the write.
struct RecordsScan {
    bool any = false;
    std::optional<QString> oldestStamp;
    QList<QString> added;  // the new ids, in the order they came
    std::vector<qsizetype> skipped;  // positions of the elements not to write
};

// Reads the array at the reader's position into `scan`, adding the new ids to
// `seen` (and to scan.added, so that a caller can take them back).
void scanRecords(JsonReader &reader, QSet<QString> &seen, std::string &key, RecordsScan &scan)
{
    if (!reader.enterArray())
        return;
    scan.any = true;
    qsizetype position = 0;
    do {
        if (reader.peek() != JsonReader::Kind::Object) {
            reader.skipValue();
            scan.skipped.push_back(position++);
            continue;
        }
        // The last of a repeated key counts, as in the parsed record.
        std::optional<QString> id;
        std::optional<QString> stamp;
        if (reader.enterObject()) {
            do {
                const QByteArrayView name = keyText(reader.readKey(), key);
                if (name == QByteArrayView("id")) {
                    const JsonReader::Kind kind = reader.peek();
                    id = textForm(reader);
                    if (kind != JsonReader::Kind::String && kind != JsonReader::Kind::Number)
                        id.reset();
                } else if (name == QByteArrayView("updated_at")) {
                    stamp = textForm(reader);
                } else {
                    reader.skipValue();
                }
            } while (reader.nextInObject());
        }
        if (stamp && (!scan.oldestStamp || *stamp < *scan.oldestStamp))
            scan.oldestStamp = std::move(stamp);
        const qsizetype known = seen.size();
        if (id)
            seen.insert(*id);
        if (seen.size() != known)
            scan.added.append(std::move(*id));
        else
            scan.skipped.push_back(position);
        ++position;
    } while (reader.nextInArray());
}

// "has_more": anything but a bool reads as false.
bool readHasMore(JsonReader &reader)
{
    if (reader.peek() == JsonReader::Kind::Bool)
        return reader.readBool();
    reader.skipValue();
    return false;
}

}  // namespace

SyncPullBatch::SyncPullBatch(LocalDatabase &database, QString table) : _database(database), _table(std::move(table))
{
    _database.beginPagedRecords(_table);
}

SyncPullBatch::~SyncPullBatch()
{
    if (!_written)
        _database.dropPagedRecords(_table);
}

SyncPullBatch::Page SyncPullBatch::add(const QByteArray &body)
{
    ++_pages;
    _bytes += body.size();
    Page page;
    std::string key;
    RecordsScan scan;
    // Ids of a records array that does not count (a bad reply, a repeated key) are not seen.
    auto forget = [&] {
        for (const QString &id : std::as_const(scan.added))
            _seen.remove(id);
        scan = RecordsScan();
    };
    std::optional<JsonReader::Kind> recordsKind;
    qsizetype begin = 0;
    qsizetype end = 0;
    try {
        JsonReader reader(body);
        if (reader.peek() != JsonReader::Kind::Object)
            throw FormatError(QStringLiteral("sync pull reply is not an object"));
        // The last of a repeated key counts, as in the parsed reply.
        if (reader.enterObject()) {
            do {
                const QByteArrayView name = keyText(reader.readKey(), key);
                if (name == QByteArrayView("records")) {
                    forget();
                    recordsKind = reader.peek();
                    begin = reader.offset();
                    if (*recordsKind == JsonReader::Kind::Array)
                        scanRecords(reader, _seen, key, scan);
                    else
                        reader.skipValue();
                    end = reader.offset();
                } else if (name == QByteArrayView("has_more")) {
                    page.hasMore = readHasMore(reader);
                } else {
                    reader.skipValue();
                }
            } while (reader.nextInObject());
        }
        reader.finish();
        if (recordsKind && *recordsKind != JsonReader::Kind::Null && *recordsKind != JsonReader::Kind::Array)
            throw FormatError(QStringLiteral("sync pull records are not a list"));
        if (!scan.added.isEmpty()) {
            const LocalDatabase::JsonRecordPage records{QByteArrayView(body).sliced(begin, end - begin), scan.skipped};
            _database.addPagedRecords(_table, records, enumFieldKeys());
        }
    } catch (...) {
        forget();
        throw;
    }
    if (!recordsKind || *recordsKind == JsonReader::Kind::Null)
        return page;

    page.hasRecords = scan.any;
    page.oldestStamp = std::move(scan.oldestStamp);
    _kept += int(scan.added.size());
    return page;
}

void SyncPullBatch::write()
{
    if (_kept == 0)
        return;
    _written = true;
    _database.writePagedRecords(_table);
}
