/*
 * Reads and writes the whole state as JSON text in a one-row table. Both ways open the file anew
 * and create the table if it is not there, so loading from a new file finds no row instead of
 * failing.
 */
#include "dev_state_file.h"

#include "services/sqlite_connection.h"
#include "services/sqlite_statement.h"

#include <QJsonDocument>

namespace {

SqliteConnection openState(const QString &path)
{
    SqliteConnection db;
    db.open(path);
    // The check allows no id but 1, so the INSERT OR REPLACE in save() swaps the one row instead
    // of adding another.
    db.exec(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS dev_state (id INTEGER PRIMARY KEY CHECK (id = 1), state TEXT NOT NULL)"));
    return db;
}

}  // namespace

DevStateFile::DevStateFile(QString path) : _path(std::move(path)) {}

std::optional<QJsonObject> DevStateFile::load() const
{
    SqliteConnection db = openState(_path);
    SqliteStatement read = db.prepare(QStringLiteral("SELECT state FROM dev_state WHERE id = 1"));
    if (!read.step())
        return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(read.columnText(0).toUtf8());
    // Text that does not parse to an object counts as no state, the same as a missing row.
    if (!doc.isObject())
        return std::nullopt;
    return doc.object();
}

void DevStateFile::save(const QJsonObject &state) const
{
    SqliteConnection db = openState(_path);
    SqliteConnection::Transaction transaction(db);
    SqliteStatement write = db.prepare(QStringLiteral("INSERT OR REPLACE INTO dev_state (id, state) VALUES (1, ?)"));
    write.bind(1, QString::fromUtf8(QJsonDocument(state).toJson(QJsonDocument::Compact)));
    write.execute();
    transaction.commit();
}
