#pragma once

#include "models/json_model.h"
#include "services/sqlite_statement.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <vector>

namespace CacheSchema {
struct Table;
}

// How a cached row reads as a record: every column a key, the JSON columns
// decoded as the table's list reads give them. Both of the cache's
// connections read rows this way, the writer's and the reader's.
namespace CacheRows {

// What a JSON column that does not decode reads as.
enum class OnBadJson : int;

// A row as every column, the null ones as null keys; or as the columns
// that hold a value, for a store that keeps every row (a record reads
// null for an absent key all the same, and rows do not each carry the
// names of their empty columns).
enum class NullColumns { Kept, Dropped };

// A read of one table's rows: a SELECT, the texts bound to its parameters in
// order, the table whose JSON columns it decodes, and how nulls read.
struct Query {
    QString sql;
    QStringList arguments;
    const CacheSchema::Table *table = nullptr;
    NullColumns nulls = NullColumns::Kept;
    // When set, the rows come in the order it gives: `sql` then selects each
    // row's rowid first and what the order is made from, `order` steps it
    // and returns the rowids in order, and `byRowids` reads the rows of some
    // of them, in that order: its first parameter takes them as a JSON array,
    // the next ones `arguments` again, so that a row that changed in between
    // is read as `sql` would find it then.
    std::function<std::vector<qint64>(SqliteStatement &)> order;
    QString byRowids;
};

// Reads the rows of a prepared, bound statement, a batch at a time.
class RowReader {
public:
    RowReader(SqliteStatement &statement, NullColumns nulls);

    // Up to `limit` more rows; fewer once the statement is done.
    QList<QJsonObject> next(qsizetype limit);
    // The same as packed records, with the JSON columns of `table` (when
    // given) decoded: the rows of the same columns share one layout of keys,
    // made once for the reader, and neighbours one list of values.
    QList<JsonModel> nextPacked(qsizetype limit, const CacheSchema::Table *table = nullptr);
    bool done() const { return _done; }
    // For the statement stepped again from its start (reset, bound anew).
    void restart() { _done = false; }

private:
    // Every row starts as a copy of an all-null row of its keys: the keys are
    // laid out once, and each row only fills in its values by position.
    struct Blank {
        QJsonObject row;
        std::vector<qsizetype> positions;  // by column; -1 for one the row lacks
    };
    // The columns a row holds: all of them, or those that are not null, as a
    // mask while there are few enough columns for one.
    static constexpr int maskedColumns = 64;
    Blank makeBlank(quint64 mask) const;
    const Blank &blankOf(quint64 mask);
    // The same keys for packed rows: the layout, the column of each of its
    // places, and its values all null, which each row starts as a copy of.
    struct PackedBlank {
        JsonModel::LayoutPtr layout;
        std::vector<int> columns;
    };
    const PackedBlank &packedBlankOf(quint64 mask);
    // The columns held of the row just stepped to, and their types; false when
    // there are too many for a mask.
    bool columnsOf(quint64 &mask, std::array<SqliteStatement::ColumnType, maskedColumns> &types);
    // Steps to the next row; false once the statement is done (and not stepped again).
    bool stepped();
    // Up to `limit` rows, each made by `masked(mask, types)`, or by `keyed()`
    // for a row with too many columns for a mask.
    template <typename Row, typename Keyed, typename Masked>
    QList<Row> readRows(qsizetype limit, Keyed keyed, Masked masked);
    QJsonObject keyedRow();  // a row of a statement with too many columns for a mask
    // The column's value; a short text seen before in this column is the value
    // made for it then, not one made again from its bytes.
    QJsonValue valueOf(int column, SqliteStatement::ColumnType type);
    // The table's JSON columns by place, for packed rows decoded as they are
    // read; false when one is not among the statement's columns.
    bool listColumnsOf(const CacheSchema::Table *table);

    // A column's texts so far, while they repeat (a status, a date, a user):
    // past `sharedTexts` different ones it makes each value afresh.
    struct Texts {
        QHash<QByteArray, QJsonValue> values;
        bool repeating = true;
    };
    static constexpr qsizetype sharedTexts = 256;
    static constexpr qsizetype sharedTextBytes = 64;

    SqliteStatement &_statement;
    NullColumns _nulls;
    QStringList _names;
    QHash<quint64, Blank> _blanks;
    QHash<quint64, PackedBlank> _packedBlanks;
    JsonModel::Packer _packer;  // for rows of too many columns for a mask
    std::vector<Texts> _texts;  // by column
    // The text looked up, copied out of SQLite's buffer first: Qt's hash reads
    // whole 16-byte words around short keys, which must lie in one block.
    QByteArray _probe;
    // A packed row's values by column (those of its mask), and what their
    // texts take in a list of values, before the row takes its layout.
    std::array<QJsonValue, maskedColumns> _staged;
    std::array<qsizetype, maskedColumns> _stagedTexts{};
    const CacheSchema::Table *_listTable = nullptr;
    bool _listColumnsKnown = false;
    std::vector<std::pair<int, OnBadJson>> _listColumns;
    bool _done = false;
};

// The JSON columns of cached rows as the table's list reads give them.
void decodeListColumns(const CacheSchema::Table &table, QList<QJsonObject> &rows, NullColumns nulls);
void decodeListColumns(const CacheSchema::Table &table, QList<JsonModel> &rows, NullColumns nulls);

}  // namespace CacheRows
