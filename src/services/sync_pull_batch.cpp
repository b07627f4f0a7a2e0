#include "services/sync_pull_batch.h"

#include "services/api_client.h"
#include "services/local_database.h"
#include "utils/exceptions.h"
#include "utils/json_reader.h"
#include "utils/json_value.h"
#include "utils/record_text.h"

#include <QJsonValue>

#include <string>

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

}  // namespace

SyncPullBatch::Page SyncPullBatch::add(QByteArray body)
{
    Page page;
    std::string key;
    JsonReader reader(body);
    if (reader.peek() != JsonReader::Kind::Object)
        throw FormatError(QStringLiteral("sync pull reply is not an object"));
    // The last of a repeated key counts, as in the parsed reply.
    std::optional<JsonReader::Kind> recordsKind;
    qsizetype begin = 0;
    qsizetype end = 0;
    if (reader.enterObject()) {
        do {
            const QByteArrayView name = keyText(reader.readKey(), key);
            if (name == QByteArrayView("records")) {
                recordsKind = reader.peek();
                begin = reader.offset();
                reader.skipValue();
                end = reader.offset();
            } else if (name == QByteArrayView("has_more")) {
                if (reader.peek() == JsonReader::Kind::Bool) {
                    page.hasMore = reader.readBool();
                } else {
                    page.hasMore = false;
                    reader.skipValue();
                }
            } else {
                reader.skipValue();
            }
        } while (reader.nextInObject());
    }
    reader.finish();
    if (!recordsKind || *recordsKind == JsonReader::Kind::Null)
        return page;
    if (*recordsKind != JsonReader::Kind::Array)
        throw FormatError(QStringLiteral("sync pull records are not a list"));

    KeptPage kept{body, begin, end, {}};
    JsonReader records(QByteArrayView(body).sliced(begin, end - begin));
    records.peek();
    if (!records.enterArray())
        return page;
    page.hasRecords = true;
    QSet<QString> ids;  // joins _seen once the page is read
    qsizetype position = 0;
    do {
        if (records.peek() != JsonReader::Kind::Object) {
            records.skipValue();
            kept.skipped.push_back(position++);
            continue;
        }
        std::optional<QString> id;
        std::optional<QString> stamp;
        if (records.enterObject()) {
            do {
                const QByteArrayView name = keyText(records.readKey(), key);
                if (name == QByteArrayView("id")) {
                    const JsonReader::Kind kind = records.peek();
                    id = textForm(records);
                    if (kind != JsonReader::Kind::String && kind != JsonReader::Kind::Number)
                        id.reset();
                } else if (name == QByteArrayView("updated_at")) {
                    stamp = textForm(records);
                } else {
                    records.skipValue();
                }
            } while (records.nextInObject());
        }
        if (stamp && (!page.oldestStamp || *stamp < *page.oldestStamp))
            page.oldestStamp = stamp;
        if (id && !_seen.contains(*id) && !ids.contains(*id))
            ids.insert(*id);
        else
            kept.skipped.push_back(position);
        ++position;
    } while (records.nextInArray());

    _seen.unite(ids);
    _kept += int(ids.size());
    if (!ids.isEmpty())
        _pages.push_back(std::move(kept));
    return page;
}

void SyncPullBatch::write(LocalDatabase &database, const QString &table) const
{
    if (_kept == 0)
        return;
    std::vector<LocalDatabase::JsonRecordPage> pages;
    pages.reserve(_pages.size());
    for (const KeptPage &page : _pages)
        pages.push_back({QByteArrayView(page.body).sliced(page.begin, page.end - page.begin), page.skipped});
    database.cacheJsonRecordPages(table, pages, enumFieldKeys());
}
