#pragma once

#include "services/http_client.h"

#include <QByteArrayView>
#include <QJsonArray>
#include <QJsonValue>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

// One query item. A null value writes a bare key ("status"), an empty one "priority=".
struct QueryItem {
    QString key;
    QString value;
};

// The conventions every service follows: headers, URLs and how a reply becomes data.
class ApiClient {
public:
    ApiClient() = delete;

    // Called on every status 401 seen by decode/decodeList; set once by the signed-in state.
    static inline std::function<void()> onUnauthorized;
    // What every service does on status 401: calls the hook when one is set.
    static void reportUnauthorized();

    static HttpHeaders headersFor(const std::optional<QString> &token);

    // A 2xx body as JSON (null for an empty body); 401 calls the hook and throws ApiFailure;
    // other statuses throw ApiFailure with the status text. A 2xx body that is not JSON
    // throws FormatError.
    static QJsonValue decode(const HttpResponse &response);
    // Status 200 to 299.
    static bool isSuccess(int status) { return status >= 200 && status <= 299; }
    // A list, or the "items" list of an object; 401 calls the hook and gives []; other
    // non-2xx statuses throw ApiFailure; a 2xx body that is not JSON throws FormatError.
    static QJsonArray decodeList(const HttpResponse &response);
    // Where decodeList finds the records in a list reply's text: empty when the
    // text is the array itself, else "items".
    static QByteArrayView listKeyOf(const QByteArray &body);
    // decodeList for a list of records: every item must be an object, else
    // FormatError; each record is parsed on its own (parseRecords).
    static QJsonArray decodeRecords(const HttpResponse &response);
    // The records of a list reply's text: the array itself when `key` is empty,
    // else the array under `key` of an object (of a repeated key the last, as
    // parseJson keeps it); none when the text holds no such array. Throws
    // FormatError for any text the strict reader refuses and for an item that
    // is not an object. Each record is parsed on its own, where it lies, so a
    // reply costs what its records weigh: nothing else of it becomes a tree.
    static std::optional<QJsonArray> parseRecords(const QByteArray &text, QByteArrayView key);

    // Parses any JSON text, scalars included, where it lies (never a copy of
    // it); throws FormatError for any text the cache's strict reader refuses.
    static QJsonValue parseJson(const QByteArray &text);

    // One path segment with everything but unreserved characters percent-encoded.
    // Throws FormatError for "", "." and "..", which name no record.
    static QString segment(const QString &id);
    // base URL + path (already encoded, e.g. "/persons/" + segment(id)) + query.
    static QUrl url(const QString &path, const QList<QueryItem> &query = {});
    static QByteArray jsonBody(const QJsonValue &value);
};
