#pragma once

#include "services/cache_write_rules.h"
#include "utils/json/json_reader.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QLatin1StringView>

#include <span>
#include <string>
#include <utility>
#include <vector>

class SqliteStatement;

// Binds records read from a reply's text with the same conversions as
// RecordBinder, without building a document: texts without escapes are bound
// where they lie in the text, other texts and lists are written once into a
// buffer of their column.
class JsonRecordBinder {
public:
    JsonRecordBinder(const CacheSchema::Table &table, std::span<const QLatin1StringView> lowerCaseKeys);

    // Reads one record, an object, and binds every column of the upsert.
    void bind(SqliteStatement &statement, JsonReader &reader);
    // The last record held a text under one of the lower-case keys, a column or
    // not, that may not be in lower case: an ASCII capital, a byte above ASCII
    // or an escape. A record without one reads the same lower-cased.
    bool hadMixedCase() const { return _mixedCase; }

private:
    // The column of the key (-1: none); `lowerCaseKey` tells whether it is one of the lower-case keys.
    int columnOf(JsonReader::String key, qsizetype position, bool &lowerCaseKey);
    void noteCase(JsonReader &reader);
    void bindMissing(SqliteStatement &statement, int c);
    void bindSystem(SqliteStatement &statement, int c);
    void bindValue(SqliteStatement &statement, int c, JsonReader &reader);
    void bindNumber(SqliteStatement &statement, int c, JsonReader &reader);
    void bindString(SqliteStatement &statement, int c, JsonReader &reader);
    void bindLowerCase(SqliteStatement &statement, int c, JsonReader::String text);
    void bindJson(SqliteStatement &statement, int c, JsonReader &reader);
    void bindWrapped(SqliteStatement &statement, int c, JsonReader &reader);

    CacheSchema::WriteRules _rules;
    int _id;
    bool _idBound = false;  // the id's last value was a text or a number
    std::vector<QByteArrayView> _keys;
    std::span<const QLatin1StringView> _lowerCaseKeys;
    std::vector<bool> _lower;
    bool _mixedCase = false;
    std::vector<bool> _present;
    // The keys of the last row by position, with their column (-1: none) and
    // whether they are lower-case keys.
    struct Member {
        QByteArray name;
        int column = -1;
        bool lowerCase = false;
        bool plain = false;  // written without escapes: it can be matched in the text
    };
    std::vector<Member> _shape;
    std::string _key;
    std::vector<std::string> _buffers;
};
