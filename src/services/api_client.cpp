#include "services/api_client.h"

#include "config/server_config.h"
#include "utils/app_error.h"
#include "utils/json/exceptions.h"
#include "utils/json/json_reader.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <algorithm>
#include <string>

void ApiClient::reportUnauthorized()
{
    if (onUnauthorized)
        onUnauthorized();
}

HttpHeaders ApiClient::headersFor(const std::optional<QString> &token)
{
    HttpHeaders headers{{"Content-Type", "application/json"}};
    if (token)
        headers.append({"Authorization", "Bearer " + token->toUtf8()});
    return headers;
}

namespace {

// Qt's tree of an array or object that the strict reader took, parsed where it lies.
QJsonValue parsedContainer(QByteArrayView text)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromRawData(text.data(), text.size()), &error);
    if (error.error != QJsonParseError::NoError)
        throw FormatError(error.errorString());
    return doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
}

// The array or object at the reader, read strictly first: Qt's parser also
// takes raw control characters and unknown escapes in strings and numbers
// such as "1." or ".5", which the cache's reader refuses.
QByteArrayView skippedContainer(JsonReader &reader, QByteArrayView text)
{
    const qsizetype begin = reader.offset();
    reader.skipValue();
    return text.sliced(begin, reader.offset() - begin);
}

// QJsonDocument takes only objects and arrays: a scalar is read on its own.
QJsonValue scalarAt(JsonReader &reader)
{
    switch (reader.peek()) {
    case JsonReader::Kind::Null:
        reader.readNull();
        return QJsonValue::Null;
    case JsonReader::Kind::Bool:
        return reader.readBool();
    case JsonReader::Kind::Number: {
        const JsonReader::Number number = reader.readNumber();
        return number.isInteger ? QJsonValue(number.integer) : QJsonValue(number.real);
    }
    default:
        return JsonReader::toQString(reader.readString());
    }
}

// Reads the whole text strictly. Where its list is: the text itself when
// `key` is empty, else the last member `key` of an object, when an array.
std::optional<qsizetype> listOffset(QByteArrayView text, QByteArrayView key)
{
    JsonReader reader(text);
    std::optional<qsizetype> at;
    const JsonReader::Kind kind = reader.peek();
    if (key.isEmpty() && kind == JsonReader::Kind::Array) {
        at = reader.offset();
        reader.skipValue();
    } else if (!key.isEmpty() && kind == JsonReader::Kind::Object) {
        std::string name;
        if (reader.enterObject()) {
            do {
                name.clear();
                JsonReader::appendText(name, reader.readKey());
                if (QByteArrayView(name.data(), qsizetype(name.size())) == key) {
                    at.reset();
                    if (reader.peek() == JsonReader::Kind::Array)
                        at = reader.offset();
                }
                reader.skipValue();
            } while (reader.nextInObject());
        }
    } else {
        reader.skipValue();
    }
    reader.finish();
    return at;
}

enum class Items { Any, Records };

// Blank as QByteArray::trimmed() finds it, without its copy of the body.
bool isBlank(const QByteArray &body)
{
    return std::all_of(body.begin(), body.end(), [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
    });
}

// The list's items, each parsed on its own once the whole text has been read strictly.
std::optional<QJsonArray> listItems(QByteArrayView text, QByteArrayView key, Items items)
{
    const std::optional<qsizetype> at = listOffset(text, key);
    if (!at)
        return std::nullopt;
    const QByteArrayView list = text.sliced(*at);
    JsonReader reader(list);
    QJsonArray values;
    if (!reader.enterArray())
        return values;
    do {
        const JsonReader::Kind kind = reader.peek();
        if (items == Items::Records && kind != JsonReader::Kind::Object)
            throw FormatError(QStringLiteral("a list item is not a record"));
        if (kind == JsonReader::Kind::Object || kind == JsonReader::Kind::Array)
            values.append(parsedContainer(skippedContainer(reader, list)));
        else
            values.append(scalarAt(reader));
    } while (reader.nextInArray());
    return values;
}

QJsonArray listReply(const HttpResponse &response, Items items)
{
    if (response.status == 401) {
        ApiClient::reportUnauthorized();
        return {};
    }
    // A rejection is no answer about the list: callers fall back to their cache.
    if (!ApiClient::isSuccess(response.status))
        throw ApiFailure(response.status, AppError::httpStatus(response.status));
    return listItems(response.body, ApiClient::listKeyOf(response.body), items).value_or(QJsonArray());
}

}  // namespace

QJsonValue ApiClient::parseJson(const QByteArray &text)
{
    JsonReader reader(text);
    const JsonReader::Kind kind = reader.peek();
    if (kind == JsonReader::Kind::Object || kind == JsonReader::Kind::Array) {
        const QByteArrayView value = skippedContainer(reader, text);
        reader.finish();
        return parsedContainer(value);
    }
    const QJsonValue value = scalarAt(reader);
    reader.finish();
    return value;
}

std::optional<QJsonArray> ApiClient::parseRecords(const QByteArray &text, QByteArrayView key)
{
    return listItems(text, key, Items::Records);
}

QJsonValue ApiClient::decode(const HttpResponse &response)
{
    if (response.status == 401) {
        reportUnauthorized();
        throw ApiFailure(401, AppError::httpStatus(401));
    }
    if (isSuccess(response.status)) {
        if (isBlank(response.body))
            return QJsonValue::Null;
        return parseJson(response.body);
    }
    std::optional<QString> detail;
    try {
        detail = AppError::detail(parseJson(response.body));
    } catch (const FormatError &) {
        detail.reset();
    }
    throw ApiFailure(response.status, AppError::httpStatus(response.status, detail));
}

QJsonArray ApiClient::decodeList(const HttpResponse &response)
{
    return listReply(response, Items::Any);
}

QJsonArray ApiClient::decodeRecords(const HttpResponse &response)
{
    return listReply(response, Items::Records);
}

QByteArrayView ApiClient::listKeyOf(const QByteArray &body)
{
    for (const char ch : body) {
        if (ch != ' ' && ch != '\t' && ch != '\n' && ch != '\r')
            return ch == '[' ? QByteArrayView() : QByteArrayView("items");
    }
    return {};
}

QString ApiClient::segment(const QString &id)
{
    // "." and ".." survive percent-encoding and would climb the path.
    if (id.isEmpty() || id == QLatin1String(".") || id == QLatin1String(".."))
        throw FormatError(QStringLiteral("not a path segment: \"%1\"").arg(id));
    return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

QUrl ApiClient::url(const QString &path, const QList<QueryItem> &query)
{
    QByteArray text = ServerConfig::baseUrl().toUtf8() + path.toUtf8();
    if (!query.isEmpty()) {
        QByteArrayList parts;
        for (const QueryItem &item : query) {
            QByteArray part = QUrl::toPercentEncoding(item.key);
            if (!item.value.isNull())
                part += '=' + QUrl::toPercentEncoding(item.value);
            parts.append(part);
        }
        text += '?' + parts.join('&');
    }
    return QUrl::fromEncoded(text, QUrl::StrictMode);
}

QByteArray ApiClient::jsonBody(const QJsonValue &value)
{
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
}
