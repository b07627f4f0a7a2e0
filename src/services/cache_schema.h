#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <span>

// The tables of the local cache as this version writes them. Table and column
// names in SQL come only from these lists.
namespace CacheSchema {

inline constexpr int version = 13;

enum class ColumnType { Text, Integer, Real };

struct Column {
    const char *name;
    ColumnType type;
    bool notNull = false;
    bool json = false;  // holds the JSON text of a list or map
    bool primaryKey = false;
    bool autoIncrement = false;  // INTEGER PRIMARY KEY AUTOINCREMENT
    const char *defaultValue = nullptr;
    // A field of the record that a push sends. Off for the cache's own
    // bookkeeping and for what one device keeps for itself.
    bool pushed = true;
};

struct Table {
    const char *name;
    std::span<const Column> columns;  // in table order, the common columns included

    QString tableName() const { return QString::fromLatin1(name); }
    int indexOf(QStringView column) const;  // -1 when it is not a column
    const Column *column(QStringView column) const;
    QStringList columnNames() const;
    QString createStatement() const;
    // Writes every column, by position; a row flagged locally_updated = 1 holds
    // an unpushed change and is kept as it is.
    QString upsertStatement() const;

    // A pulled table's records set aside before they are written: a temporary
    // table of the same columns and types, without constraints, so that the
    // upsert below meets every value as upsertStatement() would have.
    QString stagingName() const;
    QString createStagingStatement() const;
    QString insertStagingStatement() const;
    // upsertStatement() for every set-aside row, in the order they were set aside.
    QString upsertFromStagingStatement() const;
};

// The columns a push sends for the table, in table order.
QStringList pushedColumns(const Table &table);

QString typeName(ColumnType type);
// "name TYPE" plus its constraints, as CREATE TABLE and ADD COLUMN take it.
QString columnDefinition(const Column &column);

// The seven data tables in creation order: persons, person_relation,
// transactions, tasks, budgets, transaction_categories, accounts.
std::span<const Table> dataTables();
// A data table by name, or nullptr.
const Table *findTable(QStringView name);
// Created with the others; the app never writes or reads it.
const Table &syncLogTable();

}  // namespace CacheSchema
