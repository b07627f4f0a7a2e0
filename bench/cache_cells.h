#pragma once

// The cells a cache write takes from a reply's text, for the cache bench's
// comparison of JSON readers.
#include "services/cache_schema.h"
#include "utils/json/json_reader.h"

#include <QByteArray>

#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bench {

// What the cache write takes from a reply's text, cell by cell, without the
// database: the column, and the value as SQLite would be handed it (a text's
// bytes, lists and maps as compact JSON, numbers as integers or doubles).
// Both readers feed the same sink, so the figures differ by the reader alone
// and the stored bytes can be compared.
class Cells {
public:
    explicit Cells(const CacheSchema::Table &table, bool keep) : _keep(keep)
    {
        for (const CacheSchema::Column &column : table.columns)
            _names.emplace_back(column.name);
    }
    // The column of a key; rows mostly share their key order, as the binder finds.
    int columnOf(std::string_view key, size_t position)
    {
        if (position < _shape.size() && _shape[position].first == key)
            return _shape[position].second;
        int column = -1;
        for (size_t c = 0; c < _names.size(); ++c) {
            if (_names[c] == key) {
                column = int(c);
                break;
            }
        }
        if (position >= _shape.size())
            _shape.resize(position + 1);
        _shape[position] = {std::string(key), column};
        return column;
    }
    void null(int c) { cell(c, 'n', {}); }
    void integer(int c, qint64 v)
    {
        _sum += quint64(v);
        if (_keep)
            cell(c, 'i', std::to_string(v));
    }
    void real(int c, double v)
    {
        _sum += quint64(v);
        if (_keep) {
            char text[32];
            std::snprintf(text, sizeof text, "%.17g", v);
            cell(c, 'r', text);
        }
    }
    void text(int c, std::string_view bytes)
    {
        _sum += bytes.size();
        if (_keep)
            cell(c, 't', bytes);
    }
    void endRow()
    {
        ++_rows;
        if (_keep)
            _digest.push_back('\n');
    }
    // The integral double rule of the binder.
    void number(int c, const JsonReader::Number &n)
    {
        if (n.isInteger)
            return integer(c, n.integer);
        const double d = n.real;
        if (d >= -9223372036854775808.0 && d < 9223372036854775808.0 && double(qint64(d)) == d)
            return integer(c, qint64(d));
        real(c, d);
    }
    std::string buffer;
    const std::string &digest() const { return _digest; }
    quint64 sum() const { return _sum + _rows; }

private:
    void cell(int c, char kind, std::string_view bytes)
    {
        if (!_keep)
            return;
        _digest += std::to_string(c);
        _digest.push_back(kind);
        _digest += std::to_string(bytes.size());
        _digest.push_back(':');
        _digest.append(bytes);
    }
    bool _keep;
    std::vector<std::string_view> _names;
    std::vector<std::pair<std::string, int>> _shape;
    std::string _digest;
    quint64 _sum = 0;
    qsizetype _rows = 0;
};

// simdjson's On-Demand API reading the records of `text` (an array, or the
// array under `arrayKey` of an object) into `cells`, storing what the own
// reader stores. simdjson reads up to this many bytes past the text: the text
// is copied unless its buffer has the room.
constexpr qsizetype kSimdjsonPadding = 64;
void simdRecords(const QByteArray &text, std::string_view arrayKey, Cells &cells);

}  // namespace bench
