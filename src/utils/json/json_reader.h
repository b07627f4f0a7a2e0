#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstring>
#include <string>
#include <vector>

// A strict reader of JSON text in UTF-8 (RFC 8259: no trailing commas, no
// leading zeros, no unknown escapes, valid UTF-8 only) that hands out its
// pieces where they lie, so a caller can bind a reply's values without
// building a document first. Every fault throws FormatError naming the byte
// offset. The text must outlive the reader and the views it hands out.
class JsonReader {
public:
    enum class Kind { Null, Bool, Number, String, Array, Object };

    // A string's bytes between its quotes. Plain: no escape and no control
    // character, so the bytes are the text as they are.
    struct String {
        QByteArrayView raw;
        bool plain = true;
    };

    // A number as the JSON model holds it: an integer when written without
    // fraction or exponent and within 64 bits, else a double.
    struct Number {
        bool isInteger = false;
        qint64 integer = 0;
        double real = 0;
    };

    // Deeper nesting is refused, as Qt's own parser refuses it.
    static constexpr int maxDepth = 1024;

    explicit JsonReader(QByteArrayView text) : _text(text) {}

    qsizetype offset() const noexcept { return _pos; }
    QByteArrayView text() const noexcept { return _text; }
    // The arrays and objects entered so far: each of the text's once when no
    // part of it is read twice.
    qsizetype containersEntered() const noexcept { return _entered; }

    // The kind of the next value, after any white space.
    Kind peek()
    {
        switch (next()) {
        case 'n':
            return Kind::Null;
        case 't':
        case 'f':
            return Kind::Bool;
        case '"':
            return Kind::String;
        case '[':
            return Kind::Array;
        case '{':
            return Kind::Object;
        default:
            if (_text[_pos] == '-' || isDigit(_text[_pos]))
                return Kind::Number;
            fail("has an unexpected character");
        }
    }

    // Arrays and objects are read as
    //   if (reader.enterArray()) do { ...one value... } while (reader.nextInArray());
    // enter*() is false for an empty one, next*() false after its last value.
    bool enterArray();
    bool nextInArray();
    bool enterObject();
    bool nextInObject()
    {
        const char c = next();
        if (c == ',') {
            ++_pos;
            return true;
        }
        if (c == '}') {
            ++_pos;
            --_depth;
            return false;
        }
        fail("lacks a comma or a closing brace");
    }
    // A member's key and its colon.
    String readKey()
    {
        if (next() != '"')
            fail("has a key that is not a string");
        const String key = readString();
        expect(':');
        return key;
    }

    // Reads the next member's key and its colon when the key is written as
    // `name` exactly, between quotes; else reads nothing. `name` holds no
    // quote, backslash or control character.
    bool readKeyIf(QByteArrayView name);
    // Reads past `member` when the text at the reader's position repeats it
    // byte for byte and a comma or a closing brace follows; else reads
    // nothing. `member` is a key, its colon and a value other than an array or
    // an object, as read before from a text held to the same rules.
    bool readSameMember(QByteArrayView member)
    {
        const qsizetype after = _pos + member.size();
        if (after >= _text.size() || (_text[after] != ',' && _text[after] != '}')
            || std::memcmp(_text.data() + _pos, member.data(), size_t(member.size())) != 0)
            return false;
        _pos = after;
        return true;
    }

    void readNull();
    bool readBool();
    String readString();
    Number readNumber();
    void skipValue();
    // Reads one value and appends it byte for byte as QJsonDocument::toJson
    // (Compact) writes the same value: keys sorted and the last of a repeated
    // key kept, Qt's escapes, numbers as JsonText writes them. The text is read
    // once, whatever its nesting; only objects out of key order are written a
    // second time, from what was written.
    void appendCompact(std::string &out);
    // The same value as appendCompact writes it: where it lies in the text when
    // it is written so already, else written into `scratch`. The view lasts
    // as long as the text and `scratch` are unchanged.
    QByteArrayView readCompact(std::string &scratch);

    // Nothing but white space is left.
    void finish();

    // The text of a string as UTF-8; an unpaired surrogate escape becomes
    // U+FFFD, as Qt's UTF-8 encoder writes it.
    static void appendText(std::string &out, String string);
    // The text of a string as Qt's parser gives it: an unpaired surrogate
    // escape stays a lone UTF-16 unit.
    static QString toQString(String string);

    [[noreturn]] void fail(const char *what) const;

private:
    bool readSpacedKeyIf(QByteArrayView name);
    // The text at the reader's position starts with the word.
    bool wordAt(const char *word, qsizetype size) const;
    // Past the escape at `p`; a bad one is a fault at the reader's position.
    const unsigned char *checkedEscape(const unsigned char *p, const unsigned char *end) const;
    void skipSpace()
    {
        // Compact text has none: one look decides most calls.
        if (_pos < _text.size() && static_cast<unsigned char>(_text[_pos]) > ' ')
            return;
        while (_pos < _text.size()) {
            const char c = _text[_pos];
            if (c != ' ' && c != '\n' && c != '\r' && c != '\t')
                return;
            ++_pos;
        }
    }
    // The next character after white space; the end of the text is a fault.
    char next()
    {
        skipSpace();
        if (_pos >= _text.size())
            fail("ends early");
        return _text[_pos];
    }
    void expect(char c)
    {
        if (next() != c)
            fail(c == ':' ? "lacks a colon" : "has an unexpected character");
        ++_pos;
    }
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }
    void enter();
    QByteArrayView scanNumber(bool *integral);
    // Appends the string's code points, unpaired surrogates kept as three-byte
    // sequences so that they sort and can be written back as escapes.
    static void appendWtf8(std::string &out, String string);
    static void appendQuoted(std::string &out, QByteArrayView wtf8);
    bool readVerbatim();
    // Reads the value verbatim and gives where it lies; else an empty view,
    // the reader back at the value.
    QByteArrayView readVerbatimAt();
    void appendCompactGeneral(std::string &out);
    struct Compact;
    // What appendCompact notes of an object's members and of the objects it
    // writes again, kept from call to call so that a list per record costs no
    // allocation.
    struct CompactMember {
        qsizetype keyAt = 0;  // into the text; below zero ~offset into the decoded keys
        qsizetype keySize = 0;
        qsizetype begin = 0;  // `"key":value` as written
        qsizetype end = 0;
    };
    struct CompactReorder {
        qsizetype begin = 0;  // from its brace to its closing brace, as written
        qsizetype end = 0;
        qsizetype first = 0;  // its members in the kept ones
        qsizetype count = 0;
    };
    void appendCompactValue(Compact &compact);
    void appendCompactObject(Compact &compact);
    static void appendInKeyOrder(const Compact &compact, const std::string &written, std::string &out, qsizetype from,
                                 qsizetype to);

    QByteArrayView _text;
    qsizetype _pos = 0;
    int _depth = 0;
    qsizetype _entered = 0;
    std::vector<CompactMember> _compactOpen;
    std::vector<CompactMember> _compactKept;
    std::vector<CompactReorder> _compactReorders;
    std::string _compactKeys;
};
