#include "services/api_client.h"

#include "config/server_config.h"
#include "utils/app_error.h"
#include "utils/json/exceptions.h"
#include "utils/json/json_reader.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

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

QJsonValue ApiClient::parseJson(const QByteArray &text)
{
    JsonReader reader(text);
    const JsonReader::Kind kind = reader.peek();
    if (kind == JsonReader::Kind::Object || kind == JsonReader::Kind::Array) {
        // Qt's parser also takes raw control characters and unknown escapes in
        // strings and numbers such as "1." or ".5"; the cache's reader refuses
        // them. Read strictly first, so a reply shown is one the cache takes.
        reader.skipValue();
        reader.finish();
        // Parsed where it lies: a body is never copied to be parsed.
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
        if (error.error != QJsonParseError::NoError)
            throw FormatError(error.errorString());
        return doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
    }
    // QJsonDocument takes only objects and arrays: a scalar is read on its own.
    QJsonValue value;
    switch (kind) {
    case JsonReader::Kind::Null:
        reader.readNull();
        break;
    case JsonReader::Kind::Bool:
        value = reader.readBool();
        break;
    case JsonReader::Kind::Number: {
        const JsonReader::Number number = reader.readNumber();
        value = number.isInteger ? QJsonValue(number.integer) : QJsonValue(number.real);
        break;
    }
    default:
        value = JsonReader::toQString(reader.readString());
    }
    reader.finish();
    return value;
}

QJsonValue ApiClient::decode(const HttpResponse &response)
{
    if (response.status == 401) {
        reportUnauthorized();
        throw ApiFailure(401, AppError::httpStatus(401));
    }
    if (isSuccess(response.status)) {
        if (response.body.trimmed().isEmpty())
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
    if (response.status == 401) {
        reportUnauthorized();
        return {};
    }
    // A rejection is no answer about the list: callers fall back to their cache.
    if (!isSuccess(response.status))
        throw ApiFailure(response.status, AppError::httpStatus(response.status));
    const QJsonValue value = parseJson(response.body);
    if (value.isArray())
        return value.toArray();
    if (value.isObject()) {
        const QJsonValue items = value.toObject().value(QLatin1String("items"));
        if (items.isArray())
            return items.toArray();
    }
    return {};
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
