#include "services/pending_rows.h"

#include "services/cache_schema.h"

#include <QDebug>

#include <exception>

namespace PendingRows {

QList<QJsonObject> read(LocalDatabase &database, const QString &userId, const QString &table,
                        LocalDatabase::NullColumns nulls)
{
    try {
        return database.getPendingRows(userId, table, nulls);
    } catch (const std::exception &e) {
        // The server's rows stand alone; the flagged rows still wait for the push.
        qWarning().noquote() << QStringLiteral("LocalDatabase: %1 waiting for a push not read:").arg(table) << e.what();
        return {};
    }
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
