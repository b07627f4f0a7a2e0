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
    // Given `owner`, a record without its user_id (absent, null or empty) is
    // bound as that user's; the categories' shared "system" stays theirs. With
    // `keepEmpty`, another required column absent or null is bound as the app
    // reads its absence: empty text, 0.
    JsonRecordBinder(const CacheSchema::Table &table, std::span<const QLatin1StringView> lowerCaseKeys,
                     QByteArrayView owner = {}, bool keepEmpty = false);

    // Reads one record, an object, and binds every column of the upsert. Gives
    // the column the table cannot keep the record without, when the record
    // lacks it: "id" (absent, or neither a text nor a number) or a required
    // column absent or null (see keepEmpty); nullptr when it can be kept.
    const char *bind(SqliteStatement &statement, JsonReader &reader);
    // The last record held a text under one of the lower-case keys, a column or
    // not, that may not be in lower case: an ASCII capital, a byte above ASCII
    // or an escape. A record without one reads the same lower-cased.
    bool hadMixedCase() const { return _mixedCase; }

private:
    // The column of the key (-1: none); `lowerCaseKey` tells whether it is one of the lower-case keys.
    int columnOf(JsonReader::String key, qsizetype position, bool &lowerCaseKey);
    void noteCase(JsonReader &reader);
    void bindMissing(SqliteStatement &statement, int c);
    void bindFallbackUser(SqliteStatement &statement, int c);
    void bindEmpty(SqliteStatement &statement, int c);
    void bindValue(SqliteStatement &statement, int c, JsonReader &reader, JsonReader::Kind kind);
    void bindNumber(SqliteStatement &statement, int c, JsonReader &reader);
    void bindString(SqliteStatement &statement, int c, JsonReader &reader);
    void bindLowerCase(SqliteStatement &statement, int c, JsonReader::String text);
    void bindJson(SqliteStatement &statement, int c, JsonReader &reader);
    void bindWrapped(SqliteStatement &statement, int c, JsonReader &reader);
    // Every binding goes through these, so that _held tells what each column holds.
    void bindNull(SqliteStatement &statement, int c);
    void bindInteger(SqliteStatement &statement, int c, qint64 value);
    // A text that stays where it is for the binder's life.
    void bindFixed(SqliteStatement &statement, int c, const char *text, qsizetype size);
    // Bytes of the reply's text, which outlives the binder.
    void bindInText(SqliteStatement &statement, int c, QByteArrayView text);
    void bindText(SqliteStatement &statement, int c, const char *text, qsizetype size);
    void bindReal(SqliteStatement &statement, int c, double value);

    CacheSchema::WriteRules _rules;
    int _id;
    int _userColumn = -1;  // user_id where it falls back to _fallbackUser
    QByteArray _fallbackUser;
    int _owned;  // user_id
    bool _idBound = false;  // the id's last value was a text or a number
    std::vector<QByteArrayView> _keys;
    std::span<const QLatin1StringView> _lowerCaseKeys;
    // Flags per column as bytes: a bit vector costs a shift and a mask on every look.
    std::vector<unsigned char> _lower;
    bool _mixedCase = false;
    std::vector<unsigned char> _present;
    std::vector<unsigned char> _null;  // bound as null
    std::vector<const char *> _required;  // the name of each required column, else nullptr
    std::vector<unsigned char> _textColumn;
    bool _keepEmpty = false;
    // The keys of the last row by position, with their column (-1: none) and
    // whether they are lower-case keys.
    struct Member {
        QByteArray name;
        int column = -1;
        bool lowerCase = false;
        bool plain = false;  // written without escapes: it can be matched in the text
        // The member as the last row wrote it, when the value it bound can be
        // left bound: its key, colon and value where they lie in the text.
        QByteArrayView same;
        bool null = false;
        bool idBound = false;
    };
    std::vector<Member> _shape;
    std::string _key;
    std::vector<std::string> _buffers;
    // What each column of _heldBy was last bound to, when it can be told again
    // without a look at its bytes. Nothing else binds that statement while
    // the binder lives.
    struct Held {
        enum Kind { Unknown, Null, Integer, Fixed, InText, Other } kind = Unknown;
        qint64 integer = 0;  // InText: the size
        const char *fixed = nullptr;
    };
    std::vector<Held> _held;
    // The place in the row of the member that bound each column last (-1: none).
    std::vector<qsizetype> _heldFrom;
    const SqliteStatement *_heldBy = nullptr;
};
