#include "services/sync_tables.h"

#include "services/cache_schema.h"

const QStringList &SyncTables::tables()
{
    static const QStringList order{
        QStringLiteral("persons"),      QStringLiteral("person_relation"),
        QStringLiteral("accounts"),     QStringLiteral("transaction_categories"),
        QStringLiteral("transactions"), QStringLiteral("tasks"),
        QStringLiteral("budgets"),
    };
    return order;
}

QStringList SyncTables::fieldsFor(const QString &table)
{
    // The cache's columns are the one list of a record's fields, so a column
    // added there is pushed without a second list to keep.
    const CacheSchema::Table *schema = tables().contains(table) ? CacheSchema::findTable(table) : nullptr;
    return schema ? CacheSchema::pushedColumns(*schema) : QStringList();
}
