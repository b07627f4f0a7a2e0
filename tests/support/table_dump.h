#pragma once

#include "services/sqlite_connection.h"

#include <gtest/gtest.h>

#include <QFile>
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

// Writes garbage over the one page that holds `table` (a table of one page).
inline void damageTable(const QString &path, const QString &table)
{
    qint64 page = 0;
    qint64 pageSize = 0;
    {
        SqliteConnection db;
        db.open(path);
        SqliteStatement root = db.prepare(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = ?"));
        root.bind(1, table);
        ASSERT_TRUE(root.step());
        page = root.columnInt(0);
        SqliteStatement size = db.prepare(QStringLiteral("PRAGMA page_size"));
        ASSERT_TRUE(size.step());
        pageSize = size.columnInt(0);
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.seek((page - 1) * pageSize));
    file.write(QByteArray(pageSize, '\xab'));
}

}  // namespace test
