#pragma once

#include "services/sqlite_connection.h"

#include <QString>
#include <QStringList>

namespace test {

// Every stored row of a cache table as text, by id: each column's type and SQL
// literal, so two caches compare byte for byte. Reads through its own connection.
inline QStringList dumpTable(const QString &path, const QString &table)
{
    SqliteConnection connection;
    connection.open(path);
    SqliteStatement columns = connection.prepare(QStringLiteral("PRAGMA table_info(%1)").arg(table));
    QStringList parts;
    while (columns.step())
        parts.append(QStringLiteral("typeof(%1) || ':' || quote(%1)").arg(columns.columnText(1)));
    SqliteStatement rows = connection.prepare(
        QStringLiteral("SELECT %1 FROM %2 ORDER BY id").arg(parts.join(QStringLiteral(" || ' | ' || ")), table));
    QStringList out;
    while (rows.step())
        out.append(rows.columnText(0));
    return out;
}

// Drops a cache table through its own connection: from then on every read and
// write of it fails, as in a cache that cannot be opened.
inline void dropTable(const QString &path, const QString &table)
{
    SqliteConnection connection;
    connection.open(path);
    connection.exec(QStringLiteral("DROP TABLE %1").arg(table));
}

}  // namespace test
