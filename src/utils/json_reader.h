#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <string>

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

    // The kind of the next value, after any white space.
    Kind peek();

    // Arrays and objects are read as
    //   if (reader.enterArray()) do { ...one value... } while (reader.nextInArray());
    // enter*() is false for an empty one, next*() false after its last value.
    bool enterArray();
    bool nextInArray();
    bool enterObject();
    bool nextInObject();
    // A member's key and its colon.
    String readKey();

    void readNull();
    bool readBool();
    String readString();
    Number readNumber();
    void skipValue();
    // Reads one value and appends it byte for byte as QJsonDocument::toJson
    // (Compact) writes the same value: keys sorted and the last of a repeated
    // key kept, Qt's escapes, numbers in their shortest form.
    void appendCompact(std::string &out);

    // Nothing but white space is left.
    void finish();

    // The text of a string as UTF-8; an unpaired surrogate escape becomes
    // U+FFFD, as Qt's UTF-8 encoder writes it.
    static void appendText(std::string &out, String string);

    [[noreturn]] void fail(const char *what) const;

private:
    void skipSpace()
    {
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
    void expect(char c);
    void enter();
    QByteArrayView scanNumber(bool *integral);
    // Appends the string's code points, unpaired surrogates kept as three-byte
    // sequences so that they sort and can be written back as escapes.
    static void appendWtf8(std::string &out, String string);
    static void appendQuoted(std::string &out, QByteArrayView wtf8);
    void appendCompactValue(std::string &out);
    void appendCompactObject(std::string &out);

    QByteArrayView _text;
    qsizetype _pos = 0;
    int _depth = 0;
};
