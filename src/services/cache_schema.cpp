/*
 * Turns static lists of columns into the SQL that creates and fills the cache's tables. The order
 * of a list is also the order of its CREATE TABLE, of columnNames() and of the "?" in its inserts,
 * so values bound to an insert must follow it. Pulled records can take a second route: the staging
 * statements gather them in a temporary table, and upsertFromStagingStatement() moves them over
 * under the same conflict clause as upsertStatement(). Nothing here touches a database; the
 * functions return text, positions or references to static data.
 */
#include "services/cache_schema.h"

#include <array>

namespace CacheSchema {
namespace {

constexpr ColumnType T = ColumnType::Text;
constexpr ColumnType I = ColumnType::Integer;
constexpr ColumnType R = ColumnType::Real;

// The columns every data table has. A push sends the id, the operation and
// updated_at itself; the server owns the rest.
constexpr Column id{.name = "id", .type = T, .primaryKey = true, .pushed = false};
constexpr Column userId{.name = "user_id", .type = T, .notNull = true, .pushed = false};
constexpr Column isActive{.name = "is_active", .type = I, .pushed = false};
constexpr Column createdAt{.name = "created_at", .type = T, .pushed = false};
constexpr Column updatedAt{.name = "updated_at", .type = T, .pushed = false};
// A row inserted without this column gets 0 and stays open to upserts, which pass over only rows
// where it is 1.
constexpr Column locallyUpdated{.name = "locally_updated", .type = I, .defaultValue = "0", .pushed = false};

constexpr Column text(const char *name)
{
    return {.name = name, .type = T};
}
constexpr Column requiredText(const char *name)
{
    return {.name = name, .type = T, .notNull = true};
}
constexpr Column jsonText(const char *name)
{
    return {.name = name, .type = T, .json = true};
}
constexpr Column integer(const char *name)
{
    return {.name = name, .type = I};
}
constexpr Column real(const char *name)
{
    return {.name = name, .type = R};
}

// The array's size follows from its entries, so a new column gets its placeholder and its upsert
// assignment by itself; the positions of the columns after it shift.
constexpr std::array persons{
    id,
    userId,
    requiredText("name"),
    text("company"),
    text("title"),
    text("phone"),
    text("email"),
    text("wechat"),
    text("address"),
    jsonText("contacts"),
    jsonText("tags"),
    text("notes"),
    text("category"),
    text("my_relation_type"),
    integer("value_score"),
    text("last_contact_date"),
    text("introduced_by"),
    isActive,
    createdAt,
    updatedAt,
    locallyUpdated,
};

constexpr std::array personRelation{
    id,
    userId,
    requiredText("person_id"),
    requiredText("related_person_id"),
    requiredText("relation_type"),
    text("relation_label"),
    text("relation_description"),
    integer("is_directed"),
    integer("is_mutual"),
    integer("importance"),
    isActive,
    createdAt,
    updatedAt,
    locallyUpdated,
};

constexpr std::array transactions{
    id,
    userId,
    text("person_id"),
    jsonText("person_ids"),
    text("account_id"),
    text("target_account_id"),
    text("category_id"),
    requiredText("direction"),
    requiredText("type"),
    Column{.name = "amount", .type = R, .notNull = true},
    text("currency"),
    text("description"),
    text("date"),
    text("category"),
    text("receipt_image"),
    jsonText("tags"),
    isActive,
    createdAt,
    updatedAt,
    locallyUpdated,
};

constexpr std::array tasks{
    id,
    userId,
    text("person_id"),
    jsonText("person_ids"),
    requiredText("title"),
    text("description"),
    text("status"),
    text("priority"),
    text("importance"),
    text("urgency"),
    real("budget_amount"),
    text("start_date"),
    text("end_date"),
    text("start_time"),
    text("end_time"),
    integer("is_all_day"),
    jsonText("reminder"),
    // When this device last showed the task's reminder; no other device's business.
    Column{.name = "reminder_notified_at", .type = T, .pushed = false},
    integer("is_recurring"),
    text("recurrence_pattern"),
    integer("recurrence_interval"),
    text("calendar_type"),
    integer("lunar_month"),
    integer("lunar_day"),
    text("notes"),
    isActive,
    createdAt,
    updatedAt,
    locallyUpdated,
};

constexpr std::array budgets{
    id,
    userId,
    requiredText("name"),
    requiredText("category"),
    Column{.name = "amount", .type = R, .notNull = true},
    text("period"),
    text("start_date"),
    text("end_date"),
    isActive,
    createdAt,
    updatedAt,
    locallyUpdated,
};

constexpr std::array transactionCategories{
    id,
    userId,
    text("parent_id"),
    requiredText("name"),
    requiredText("direction"),
    text("icon"),
    text("color"),
    integer("sort_order"),
    isActive,
    createdAt,
    updatedAt,
    locallyUpdated,
};

constexpr std::array accounts{
    id,
    userId,
    requiredText("name"),
    text("account_type"),
    text("icon"),
    text("person_id"),
    real("initial_balance"),
    text("initial_date"),
    integer("sort_order"),
    isActive,
    createdAt,
    updatedAt,
    locallyUpdated,
};

// It has no locally_updated column, which the upsert's conflict clause tests, so the upsert
// statements do not fit this table.
constexpr std::array syncLog{
    Column{.name = "id", .type = I, .primaryKey = true, .autoIncrement = true},
    requiredText("sync_id"),
    requiredText("table_name"),
    requiredText("record_id"),
    requiredText("operation"),
    text("local_timestamp"),
    text("cloud_timestamp"),
    text("status"),
    text("error_message"),
    text("created_at"),
};

// sync_log is left out, so findTable("sync_log") gives nullptr. The spans point at the static
// arrays above, which keeps the pointers handed out valid.
const std::array<Table, 7> kDataTables{{
    {"persons", persons},
    {"person_relation", personRelation},
    {"transactions", transactions},
    {"tasks", tasks},
    {"budgets", budgets},
    {"transaction_categories", transactionCategories},
    {"accounts", accounts},
}};

const Table kSyncLog{"sync_log", syncLog};

}  // namespace

// The match is case-sensitive, and the result is also the column's place in columnNames(). In
// persons, contacts gives 9, counting from id at 0.
int Table::indexOf(QStringView column) const
{
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (column == QLatin1String(columns[i].name))
            return int(i);
    }
    return -1;
}

const Column *Table::column(QStringView name) const
{
    const int i = indexOf(name);
    return i < 0 ? nullptr : &columns[std::size_t(i)];
}

QStringList Table::columnNames() const
{
    QStringList names;
    names.reserve(qsizetype(columns.size()));
    for (const Column &c : columns)
        names.append(QString::fromLatin1(c.name));
    return names;
}

// For budgets this gives name, category, amount, period, start_date and end_date: the six shared
// columns are all marked as not pushed.
QStringList pushedColumns(const Table &table)
{
    QStringList names;
    for (const Column &c : table.columns) {
        if (c.pushed)
            names.append(QString::fromLatin1(c.name));
    }
    return names;
}

// There is no IF NOT EXISTS, so running the statement for a table that is already there fails.
QString Table::createStatement() const
{
    QStringList definitions;
    for (const Column &c : columns)
        definitions.append(columnDefinition(c));
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(tableName(), definitions.join(QStringLiteral(", ")));
}

namespace {

QString placeholders(qsizetype count)
{
    return QStringList(count, QStringLiteral("?")).join(QStringLiteral(", "));
}

// What an upsert of this table does when the id is stored already.
QString onConflictClause(const Table &table)
{
    // Every column but id is overwritten, nulls and locally_updated included: an updated row takes
    // the incoming flag along with the incoming values.
    QStringList assignments;
    for (const Column &c : table.columns) {
        if (QLatin1String(c.name) != QLatin1String("id"))
            assignments.append(QStringLiteral("%1 = excluded.%1").arg(QLatin1String(c.name)));
    }
    // IS NOT also lets a row with a null flag be updated; with "<> 1" the comparison would be null
    // and the row would be skipped. For a row flagged 1 the insert does nothing and raises no
    // error.
    return QStringLiteral("ON CONFLICT(id) DO UPDATE SET %2 WHERE %1.locally_updated IS NOT 1")
        .arg(table.tableName(), assignments.join(QStringLiteral(", ")));
}

}  // namespace

QString Table::upsertStatement() const
{
    const QStringList names = columnNames();
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) %4")
        .arg(tableName(), names.join(QStringLiteral(", ")), placeholders(names.size()), onConflictClause(*this));
}

QString Table::stagingName() const
{
    return QStringLiteral("pulled_") + tableName();
}

// Only names and types are kept. Without the primary key the same id can be set aside twice, and
// without NOT NULL a missing value is refused by the real table, not here.
QString Table::createStagingStatement() const
{
    QStringList definitions;
    for (const Column &c : columns)
        definitions.append(QLatin1String(c.name) + QLatin1Char(' ') + typeName(c.type));
    return QStringLiteral("CREATE TEMP TABLE %1 (%2)").arg(stagingName(), definitions.join(QStringLiteral(", ")));
}

QString Table::insertStagingStatement() const
{
    const QStringList names = columnNames();
    return QStringLiteral("INSERT INTO temp.%1 (%2) VALUES (%3)")
        .arg(stagingName(), names.join(QStringLiteral(", ")), placeholders(names.size()));
}

QString Table::upsertFromStagingStatement() const
{
    // The rows go in by rowid, so when an id was set aside twice the later row overwrites the
    // earlier one, unless the earlier one was stored with locally_updated = 1, which shuts the
    // later one out.
    const QString names = columnNames().join(QStringLiteral(", "));
    // "WHERE true" keeps SQLite from reading ON CONFLICT as a join constraint.
    return QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM temp.%3 WHERE true ORDER BY rowid %4")
        .arg(tableName(), names, stagingName(), onConflictClause(*this));
}

QString typeName(ColumnType type)
{
    // Text leaves the switch for the shared return, so the function has a result on every path;
    // without a default label, compilers can warn about a type added to the enum but not here.
    switch (type) {
    case ColumnType::Integer:
        return QStringLiteral("INTEGER");
    case ColumnType::Real:
        return QStringLiteral("REAL");
    case ColumnType::Text:
        break;
    }
    return QStringLiteral("TEXT");
}

QString columnDefinition(const Column &column)
{
    QString definition = QString::fromLatin1(column.name) + QLatin1Char(' ') + typeName(column.type);
    // SQLite takes AUTOINCREMENT only right after PRIMARY KEY, so these two steps must stay in
    // this order.
    if (column.primaryKey)
        definition += QStringLiteral(" PRIMARY KEY");
    if (column.autoIncrement)
        definition += QStringLiteral(" AUTOINCREMENT");
    if (column.notNull)
        definition += QStringLiteral(" NOT NULL");
    // The default goes in unquoted: locally_updated becomes "locally_updated INTEGER DEFAULT 0". A
    // text default would have to bring its own SQL quotes.
    if (column.defaultValue)
        definition += QStringLiteral(" DEFAULT ") + QString::fromLatin1(column.defaultValue);
    return definition;
}

std::span<const Table> dataTables()
{
    return kDataTables;
}

const Table *findTable(QStringView name)
{
    for (const Table &table : kDataTables) {
        if (name == QLatin1String(table.name))
            return &table;
    }
    return nullptr;
}

const Table &syncLogTable()
{
    return kSyncLog;
}

}  // namespace CacheSchema
