#include "services/pending_rows.h"

#include "services/cache_reader.h"
#include "services/cache_schema.h"

#include <QDebug>

#include <exception>

namespace PendingRows {

QCoro::Task<QList<QJsonObject>> read(LocalDatabase &database, QString userId, QString table,
                                     LocalDatabase::NullColumns nulls)
{
    CacheQuery<QJsonObject> query;
    query.rows = LocalDatabase::pendingRowsQuery(userId, table, nulls);
    query.record = [](const QJsonObject &row) { return row; };
    QCoro::Task<std::optional<QList<QJsonObject>>> reading = database.reader().readAll(std::move(query));
    std::optional<QList<QJsonObject>> rows = co_await reading;
    if (!rows) {
        // The server's rows stand alone; the flagged rows still wait for the push.
        qWarning().noquote() << QStringLiteral("LocalDatabase: %1 waiting for a push not read").arg(table);
        co_return QList<QJsonObject>();
    }
    co_return QList<QJsonObject>(std::move(*rows));
}

bool isLive(const QJsonObject &row)
{
    // A deletion made here marks the row 0; a row the server sent without the
    // field is no deletion.
    const QJsonValue active = row.value(QLatin1StringView("is_active"));
    return !(active.isDouble() && active.toDouble() == 0) && !(active.isBool() && !active.toBool());
}

QJsonObject overServer(const QString &table, const QJsonObject &server, const QJsonObject &mine)
{
    const CacheSchema::Table *columns = CacheSchema::findTable(table);
    QJsonObject out = mine;
    for (auto it = server.begin(); it != server.end(); ++it) {
        if (columns && !columns->column(it.key()) && !out.contains(it.key()))
            out.insert(it.key(), it.value());
    }
    return out;
}

}  // namespace PendingRows
