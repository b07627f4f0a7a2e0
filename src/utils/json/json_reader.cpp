#include "utils/json/json_reader.h"

#include "utils/json/exceptions.h"
#include "utils/json/json_text.h"

#include <QJsonValue>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

char hexDigit(unsigned v)
{
    return char(v < 10 ? '0' + v : 'a' + v - 10);
}

void appendCodePoint(std::string &out, char32_t c)
{
    char bytes[4];
    int n = 0;
    if (c < 0x80) {
        bytes[n++] = char(c);
    } else if (c < 0x800) {
        bytes[n++] = char(0xc0 | (c >> 6));
        bytes[n++] = char(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
        bytes[n++] = char(0xe0 | (c >> 12));
        bytes[n++] = char(0x80 | ((c >> 6) & 0x3f));
        bytes[n++] = char(0x80 | (c & 0x3f));
    } else {
        bytes[n++] = char(0xf0 | (c >> 18));
        bytes[n++] = char(0x80 | ((c >> 12) & 0x3f));
        bytes[n++] = char(0x80 | ((c >> 6) & 0x3f));
        bytes[n++] = char(0x80 | (c & 0x3f));
    }
    out.append(bytes, n);
}

// The length of the valid UTF-8 sequence that starts at p (a byte >= 0x80),
// 0 when it is not one: overlong forms, surrogates and values above U+10FFFF
// are refused, as Qt's parser refuses them.
int utf8Length(const unsigned char *p, const unsigned char *end)
{
    const unsigned char b = p[0];
    const qsizetype left = end - p;
    auto cont = [&](int i) { return i < left && (p[i] & 0xc0) == 0x80; };
    if (b >= 0xc2 && b <= 0xdf)
        return cont(1) ? 2 : 0;
    if (b >= 0xe0 && b <= 0xef) {
        if (!cont(1) || !cont(2))
            return 0;
        if (b == 0xe0 && p[1] < 0xa0)
            return 0;
        if (b == 0xed && p[1] >= 0xa0)
            return 0;
        return 3;
    }
    if (b >= 0xf0 && b <= 0xf4) {
        if (!cont(1) || !cont(2) || !cont(3))
            return 0;
        if (b == 0xf0 && p[1] < 0x90)
            return 0;
        if (b == 0xf4 && p[1] >= 0x90)
            return 0;
        return 4;
    }
    return 0;
}

// Calls unit(u) for each UTF-16 unit of the escapes and copies the other
// bytes through copy(from, size). The string was checked when it was read.
template <typename Unit, typename Copy>
void walkEscapes(QByteArrayView raw, Unit unit, Copy copy)
{
    const char *p = raw.data();
    const char *const end = p + raw.size();
    while (p != end) {
        const char *run = p;
        while (p != end && *p != '\\')
            ++p;
        if (p != run)
            copy(run, p - run);
        if (p == end)
            break;
        ++p;  // the backslash
        const char e = *p++;
        switch (e) {
        case 'b':
            unit(u'\b');
            break;
        case 'f':
            unit(u'\f');
            break;
        case 'n':
            unit(u'\n');
            break;
        case 'r':
            unit(u'\r');
            break;
        case 't':
            unit(u'\t');
            break;
        case 'u': {
            char16_t u = 0;
            for (int i = 0; i < 4; ++i)
                u = char16_t((u << 4) | hexValue(*p++));
            unit(u);
            break;
        }
        default:  // '"', '\\', '/'
            unit(char16_t(e));
        }
    }
}

// Appends the text of a string; an unpaired surrogate goes to lone(out, unit).
template <typename Lone>
void appendUnescaped(std::string &out, JsonReader::String string, Lone lone)
{
    if (string.plain) {
        out.append(string.raw.data(), string.raw.size());
        return;
    }
    char16_t high = 0;
    auto flushHigh = [&] {
        if (high) {
            lone(out, high);
            high = 0;
        }
    };
    walkEscapes(
        string.raw,
        [&](char16_t u) {
        if (u >= 0xdc00 && u < 0xe000 && high) {
            appendCodePoint(out, 0x10000 + ((char32_t(high) - 0xd800) << 10) + (char32_t(u) - 0xdc00));
            high = 0;
            return;
        }
        flushHigh();
        if (u >= 0xd800 && u < 0xdc00)
            high = u;
        else if (u >= 0xdc00 && u < 0xe000)
            lone(out, u);
        else
            appendCodePoint(out, u);
        },
        [&](const char *from, qsizetype size) {
        flushHigh();
        out.append(from, size);
    });
    flushHigh();
}

// Byte order of UTF-8 is the order of the code points.
bool bytesBefore(QByteArrayView a, QByteArrayView b)
{
    const qsizetype common = std::min(a.size(), b.size());
    const int c = common ? std::memcmp(a.data(), b.data(), size_t(common)) : 0;
    return c < 0 || (c == 0 && a.size() < b.size());
}

}  // namespace

void JsonReader::fail(const char *what) const
{
    throw FormatError(QStringLiteral("JSON %1 at byte %2").arg(QLatin1StringView(what)).arg(_pos));
}

void JsonReader::enter()
{
    ++_entered;
    if (++_depth > maxDepth)
        fail("is nested too deeply");
}

bool JsonReader::enterArray()
{
    expect('[');
    // An empty one is a level too, as Qt counts it.
    enter();
    if (next() == ']') {
        ++_pos;
        --_depth;
        return false;
    }
    return true;
}

bool JsonReader::nextInArray()
{
    const char c = next();
    ++_pos;
    if (c == ',')
        return true;
    if (c == ']') {
        --_depth;
        return false;
    }
    --_pos;
    fail("lacks a comma or a closing bracket");
}

bool JsonReader::enterObject()
{
    expect('{');
    enter();
    if (next() == '}') {
        ++_pos;
        --_depth;
        return false;
    }
    return true;
}

namespace {

// Short runs compared in place: a key is a few bytes, too few for a call.
// Two loads that may overlap cover 4 to 16 bytes.
inline bool sameBytes(const char *a, const char *b, qsizetype n)
{
    const auto same = [](const char *x, const char *y, auto word) {
        decltype(word) u, v;
        std::memcpy(&u, x, sizeof u);
        std::memcpy(&v, y, sizeof v);
        return u == v;
    };
    for (; n > 16; a += 8, b += 8, n -= 8) {
        if (!same(a, b, quint64()))
            return false;
    }
    if (n >= 8)
        return same(a, b, quint64()) && same(a + n - 8, b + n - 8, quint64());
    if (n >= 4)
        return same(a, b, quint32()) && same(a + n - 4, b + n - 4, quint32());
    for (; n > 0; ++a, ++b, --n) {
        if (*a != *b)
            return false;
    }
    return true;
}

}  // namespace

bool JsonReader::readKeyIf(QByteArrayView name)
{
    // As compact text has it: the key, its quotes and the colon, no space.
    const qsizetype close = _pos + 1 + name.size();
    if (close + 1 < _text.size() && _text[_pos] == '"' && _text[close] == '"' && _text[close + 1] == ':'
        && sameBytes(_text.data() + _pos + 1, name.data(), name.size())) {
        _pos = close + 2;
        return true;
    }
    return readSpacedKeyIf(name);
}

bool JsonReader::readSpacedKeyIf(QByteArrayView name)
{
    skipSpace();
    const qsizetype close = _pos + 1 + name.size();
    if (close >= _text.size() || _text[_pos] != '"' || _text[close] != '"'
        || std::memcmp(_text.data() + _pos + 1, name.data(), size_t(name.size())) != 0)
        return false;
    _pos = close + 1;
    expect(':');
    return true;
}

bool JsonReader::wordAt(const char *word, qsizetype size) const
{
    return _text.size() - _pos >= size && sameBytes(_text.data() + _pos, word, size);
}

void JsonReader::readNull()
{
    skipSpace();
    if (wordAt("null", 4)) {
        _pos += 4;
        return;
    }
    fail("has an unknown word");
}

bool JsonReader::readBool()
{
    skipSpace();
    if (wordAt("true", 4)) {
        _pos += 4;
        return true;
    }
    if (wordAt("false", 5)) {
        _pos += 5;
        return false;
    }
    fail("has an unknown word");
}

// What a byte inside a string asks for: 0 nothing (printable ASCII), 1 the
// closing quote, 2 an escape, 3 a control character, 4 a UTF-8 sequence.
constexpr std::array<unsigned char, 256> kStringBytes = [] {
    std::array<unsigned char, 256> table{};
    for (int b = 0; b < 0x20; ++b)
        table[b] = 3;
    table['"'] = 1;
    table['\\'] = 2;
    for (int b = 0x80; b < 0x100; ++b)
        table[b] = 4;
    return table;
}();

namespace {

// Past the eight-byte words, from `p`, that hold no quote, backslash, control
// character or byte above ASCII.
inline const unsigned char *skipPlainWords(const unsigned char *p, const unsigned char *end)
{
    // Eight bytes at a time while none is a quote, a backslash, a control character or above ASCII.
    constexpr quint64 ones = 0x0101010101010101ULL;
    constexpr quint64 highs = 0x8080808080808080ULL;
    while (end - p >= 8) {
        quint64 w;
        std::memcpy(&w, p, 8);
        const quint64 quotes = w ^ (ones * '"');
        const quint64 slashes = w ^ (ones * '\\');
        const quint64 stop =
            (w | ((quotes - ones) & ~quotes) | ((slashes - ones) & ~slashes) | ((w - ones * 0x20) & ~w)) & highs;
        if (stop)
            return p;
        p += 8;
    }
    return p;
}

// Past the bytes, from `p`, that need no look of their own: at the next
// quote, backslash, control character or byte above ASCII, or at the end.
inline const unsigned char *skipPlainBytes(const unsigned char *p, const unsigned char *end)
{
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i space = _mm_set1_epi8(0x20);
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        // Compared as signed bytes, one above ASCII is below zero: one test finds it and the control characters.
        const __m128i stop = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)),
                                          _mm_cmplt_epi8(v, space));
        if (const unsigned mask = unsigned(_mm_movemask_epi8(stop)))
            return p + std::countr_zero(mask);
        p += 16;
    }
#endif
    p = skipPlainWords(p, end);
    while (p != end && kStringBytes[*p] == 0)
        ++p;
    return p;
}

}  // namespace

// Past the escape at `p` (a backslash with at least one byte after it).
const unsigned char *JsonReader::checkedEscape(const unsigned char *p, const unsigned char *end) const
{
    const char e = char(p[1]);
    if (e == 'u') {
        if (end - p < 6 || hexValue(char(p[2])) < 0 || hexValue(char(p[3])) < 0 || hexValue(char(p[4])) < 0
            || hexValue(char(p[5])) < 0)
            fail("has a bad \\u escape");
        p += 6;
    } else if (e == '"' || e == '\\' || e == '/' || e == 'b' || e == 'f' || e == 'n' || e == 'r' || e == 't') {
        p += 2;
    } else {
        fail("has an unknown escape");
    }
    return p;
}

JsonReader::String JsonReader::readString()
{
    // Mostly called just after peek() found the quote.
    if (_pos < _text.size() && _text[_pos] == '"')
        ++_pos;
    else
        expect('"');
    const auto *const text = reinterpret_cast<const unsigned char *>(_text.data());
    const auto *const begin = text + _pos;
    const auto *const end = text + _text.size();
    const unsigned char *p = begin;
    bool plain = true;
    for (;;) {
        p = skipPlainBytes(p, end);
        if (p == end) {
            _pos = _text.size();
            fail("has an unterminated string");
        }
        switch (kStringBytes[*p]) {
        case 1: {
            const String string{QByteArrayView(reinterpret_cast<const char *>(begin), p - begin), plain};
            _pos = p + 1 - text;
            return string;
        }
        case 2: {
            plain = false;
            _pos = p - text;
            if (end - p < 2)
                fail("has an unterminated string");
            p = checkedEscape(p, end);
            break;
        }
        case 3:
            _pos = p - text;
            fail("has a control character in a string");
        default: {
            const int length = utf8Length(p, end);
            if (length == 0) {
                _pos = p - text;
                fail("has invalid UTF-8");
            }
            p += length;
            // Chinese text runs on in three-byte sequences whose lead byte
            // needs no range check of the next (all but E0 and ED).
            while (end - p >= 3 && p[0] >= 0xe1 && p[0] <= 0xef && p[0] != 0xed && (p[1] & 0xc0) == 0x80
                   && (p[2] & 0xc0) == 0x80)
                p += 3;
        }
        }
    }
}

QByteArrayView JsonReader::scanNumber(bool *integral)
{
    skipSpace();
    const qsizetype start = _pos;
    const qsizetype size = _text.size();
    auto digits = [&] {
        const qsizetype from = _pos;
        while (_pos < size && JsonReader::isDigit(_text[_pos]))
            ++_pos;
        return _pos - from;
    };
    *integral = true;
    if (_pos < size && _text[_pos] == '-')
        ++_pos;
    if (_pos < size && _text[_pos] == '0') {
        ++_pos;
    } else if (digits() == 0) {
        fail("has a bad number");
    }
    if (_pos < size && _text[_pos] == '.') {
        ++_pos;
        *integral = false;
        if (digits() == 0)
            fail("has a bad number");
    }
    if (_pos < size && (_text[_pos] == 'e' || _text[_pos] == 'E')) {
        ++_pos;
        *integral = false;
        if (_pos < size && (_text[_pos] == '+' || _text[_pos] == '-'))
            ++_pos;
        if (digits() == 0)
            fail("has a bad number");
    }
    // "01" and "1x" end the number early; the next read reports what follows.
    return _text.sliced(start, _pos - start);
}

JsonReader::Number JsonReader::readNumber()
{
    bool integral = false;
    const QByteArrayView token = scanNumber(&integral);
    const char *const first = token.data();
    const char *const last = first + token.size();
    Number number;
    if (integral) {
        qint64 value = 0;
        const auto [end, error] = std::from_chars(first, last, value);
        if (error == std::errc() && end == last) {
            number.isInteger = true;
            number.integer = value;
            number.real = double(value);
            return number;
        }
    }
    double value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    // Beyond a double's range either way has no value, as Qt's parser finds.
    if (error != std::errc() || end != last || !std::isfinite(value))
        fail("has a number out of range");
    number.real = value;
    return number;
}

void JsonReader::skipValue()
{
    switch (peek()) {
    case Kind::Null:
        readNull();
        return;
    case Kind::Bool:
        readBool();
        return;
    case Kind::Number:
        readNumber();
        return;
    case Kind::String:
        readString();
        return;
    case Kind::Array:
        if (enterArray()) {
            do
                skipValue();
            while (nextInArray());
        }
        return;
    case Kind::Object:
        if (enterObject()) {
            do {
                readKey();
                skipValue();
            } while (nextInObject());
        }
        return;
    }
}

void JsonReader::finish()
{
    skipSpace();
    if (_pos != _text.size())
        fail("has text after its end");
}

void JsonReader::appendText(std::string &out, String string)
{
    appendUnescaped(out, string, [](std::string &o, char16_t) { o.append("\xef\xbf\xbd", 3); });
}

QString JsonReader::toQString(String string)
{
    if (string.plain)
        return QString::fromUtf8(string.raw);
    QString out;
    out.reserve(string.raw.size());
    walkEscapes(
        string.raw, [&](char16_t u) { out.append(QChar(u)); },
        [&](const char *from, qsizetype size) { out.append(QString::fromUtf8(from, size)); });
    return out;
}

void JsonReader::appendWtf8(std::string &out, String string)
{
    appendUnescaped(out, string, [](std::string &o, char16_t u) {
        const char bytes[3] = {char(0xe0 | (u >> 12)), char(0x80 | ((u >> 6) & 0x3f)), char(0x80 | (u & 0x3f))};
        o.append(bytes, 3);
    });
}

namespace {

// The escape of a quote, a backslash or a control character.
void appendEscape(std::string &out, unsigned char c)
{
    switch (c) {
    case '"':
        out.append("\\\"", 2);
        break;
    case '\\':
        out.append("\\\\", 2);
        break;
    case '\b':
        out.append("\\b", 2);
        break;
    case '\f':
        out.append("\\f", 2);
        break;
    case '\n':
        out.append("\\n", 2);
        break;
    case '\r':
        out.append("\\r", 2);
        break;
    case '\t':
        out.append("\\t", 2);
        break;
    default: {
        const char escape[6] = {'\\', 'u', '0', '0', hexDigit(c >> 4), hexDigit(c & 0xf)};
        out.append(escape, 6);
    }
    }
}

}  // namespace

void JsonReader::appendQuoted(std::string &out, QByteArrayView wtf8)
{
    out.push_back('"');
    const auto *p = reinterpret_cast<const unsigned char *>(wtf8.data());
    const auto *const end = p + wtf8.size();
    while (p != end) {
        const auto *run = p;
        while (p != end && *p >= 0x20 && *p != '"' && *p != '\\' && *p != 0xed)
            ++p;
        out.append(reinterpret_cast<const char *>(run), p - run);
        if (p == end)
            break;
        const unsigned char c = *p;
        if (c == 0xed) {
            // U+D000..U+D7FF is text; above it an unpaired surrogate, written as its escape.
            if (end - p >= 3 && p[1] >= 0xa0) {
                const unsigned u = 0xd000u | ((p[1] & 0x3fu) << 6) | (p[2] & 0x3fu);
                const char escape[6] = {'\\',
                                        'u',
                                        hexDigit(u >> 12),
                                        hexDigit((u >> 8) & 0xf),
                                        hexDigit((u >> 4) & 0xf),
                                        hexDigit(u & 0xf)};
                out.append(escape, 6);
                p += 3;
            } else {
                out.push_back(char(c));
                ++p;
            }
            continue;
        }
        ++p;
        appendEscape(out, c);
    }
    out.push_back('"');
}

// What appendCompact keeps while it reads. Every value is written as it
// comes; an object whose keys do not come in order, each once, is noted with
// where its members were written, and written again in key order at the end.
struct JsonReader::Compact {
    using Member = CompactMember;
    using Reorder = CompactReorder;

    std::string &out;
    QByteArrayView text;
    std::vector<Member> &open;  // members of the objects being read, the innermost's last
    std::vector<Member> &kept;
    std::vector<Reorder> &reorders;
    std::string &keys;  // the decoded keys that had escapes

    // Decoded, in the order of its code points: UTF-8 with unpaired surrogates kept.
    QByteArrayView keyOf(const Member &member) const
    {
        if (member.keyAt >= 0)
            return text.sliced(member.keyAt, member.keySize);
        return QByteArrayView(keys.data() + ~member.keyAt, member.keySize);
    }
};

// Reads a value written as appendCompact writes it, and gives true: no white
// space, texts without escapes, whole numbers as to_chars writes them, keys
// of each object in order, each once. Stops at the first part written
// otherwise and gives false; the caller reads the value again from its start.
bool JsonReader::readVerbatim()
{
    const auto solid = [&] { return _pos < _text.size() && static_cast<unsigned char>(_text[_pos]) > ' '; };
    if (!solid())
        return false;
    switch (_text[_pos]) {
    case '"':
        return readString().plain;
    case 'n':
        readNull();
        return true;
    case 't':
    case 'f':
        readBool();
        return true;
    case '[':
        // No space inside, empty or not.
        if (!enterArray())
            return _text[_pos - 2] == '[';
        if (_text[_pos - 1] != '[')
            return false;
        do {
            if (!readVerbatim() || !solid())
                return false;
        } while (nextInArray());
        return true;
    case '{': {
        if (!enterObject())
            return _text[_pos - 2] == '{';
        if (_text[_pos - 1] != '{')
            return false;
        QByteArrayView last;
        bool first = true;
        do {
            if (!solid() || _text[_pos] != '"')
                return false;
            const String key = readString();
            if (!key.plain || (!first && !bytesBefore(last, key.raw)) || !solid() || _text[_pos] != ':')
                return false;
            ++_pos;
            first = false;
            last = key.raw;
            if (!readVerbatim() || !solid())
                return false;
        } while (nextInObject());
        return true;
    }
    default: {
        if (_text[_pos] != '-' && !isDigit(_text[_pos]))
            peek();  // fails as a value that is not JSON fails
        const qsizetype start = _pos;
        const Number number = readNumber();
        if (!number.isInteger)
            return false;
        char digits[24];
        const auto written = std::to_chars(digits, digits + sizeof digits, number.integer);
        return QByteArrayView(digits, written.ptr - digits) == _text.sliced(start, _pos - start);
    }
    }
}

QByteArrayView JsonReader::readVerbatimAt()
{
    const qsizetype from = _pos;
    const int depth = _depth;
    const qsizetype entered = _entered;
    skipSpace();
    const qsizetype start = _pos;
    if (readVerbatim())
        return _text.sliced(start, _pos - start);
    _pos = from;
    _depth = depth;
    _entered = entered;
    return {};
}

void JsonReader::appendCompact(std::string &out)
{
    // Most lists come as they are kept: copied in one piece.
    if (const QByteArrayView kept = readVerbatimAt(); !kept.isEmpty()) {
        out.append(kept.data(), size_t(kept.size()));
        return;
    }
    appendCompactGeneral(out);
}

QByteArrayView JsonReader::readCompact(std::string &scratch)
{
    if (const QByteArrayView kept = readVerbatimAt(); !kept.isEmpty())
        return kept;
    scratch.clear();  // keeps its memory
    appendCompactGeneral(scratch);
    return QByteArrayView(scratch.data(), qsizetype(scratch.size()));
}

void JsonReader::appendCompactGeneral(std::string &out)
{
    _compactOpen.clear();
    _compactKept.clear();
    _compactReorders.clear();
    _compactKeys.clear();
    Compact compact{out, _text, _compactOpen, _compactKept, _compactReorders, _compactKeys};
    const std::size_t start = out.size();
    appendCompactValue(compact);
    if (compact.reorders.empty())
        return;
    // Members of a repeated key stay in the order they came: the last counts.
    for (const Compact::Reorder &object : compact.reorders) {
        const auto first = compact.kept.begin() + object.first;
        std::stable_sort(first, first + object.count, [&](const Compact::Member &a, const Compact::Member &b) {
            return bytesBefore(compact.keyOf(a), compact.keyOf(b));
        });
    }
    std::sort(compact.reorders.begin(), compact.reorders.end(),
              [](const Compact::Reorder &a, const Compact::Reorder &b) { return a.begin < b.begin; });
    std::string written;
    written.swap(out);
    out.reserve(written.size());
    out.assign(written, 0, start);
    appendInKeyOrder(compact, written, out, qsizetype(start), qsizetype(written.size()));
}

// Copies written[from, to) to `out`, the objects noted in it in key order:
// each byte is copied once.
void JsonReader::appendInKeyOrder(const Compact &compact, const std::string &written, std::string &out, qsizetype from,
                                  qsizetype to)
{
    const auto firstFrom = [&](qsizetype at) {
        return std::lower_bound(compact.reorders.begin(), compact.reorders.end(), at,
                                [](const Compact::Reorder &object, qsizetype a) { return object.begin < a; });
    };
    qsizetype at = from;
    for (auto object = firstFrom(from); object != compact.reorders.end() && object->begin < to;
         object = firstFrom(at)) {
        out.append(written, size_t(at), size_t(object->begin - at));
        out.push_back('{');
        const Compact::Member *const members = compact.kept.data() + object->first;
        bool first = true;
        for (qsizetype i = 0; i < object->count; ++i) {
            if (i + 1 < object->count && compact.keyOf(members[i + 1]) == compact.keyOf(members[i]))
                continue;
            if (!first)
                out.push_back(',');
            first = false;
            appendInKeyOrder(compact, written, out, members[i].begin, members[i].end);
        }
        out.push_back('}');
        at = object->end;
    }
    out.append(written, size_t(at), size_t(to - at));
}

void JsonReader::appendCompactValue(Compact &compact)
{
    std::string &out = compact.out;
    switch (peek()) {
    case Kind::Null:
        readNull();
        out.append("null", 4);
        return;
    case Kind::Bool:
        if (readBool())
            out.append("true", 4);
        else
            out.append("false", 5);
        return;
    case Kind::Number: {
        const Number number = readNumber();
        if (number.isInteger) {
            char digits[24];
            const auto written = std::to_chars(digits, digits + sizeof digits, number.integer);
            out.append(digits, written.ptr);
            return;
        }
        QByteArray text;
        JsonText::appendCompact(text, QJsonValue(number.real));
        out.append(text.constData(), size_t(text.size()));
        return;
    }
    case Kind::String: {
        const String string = readString();
        if (string.plain) {
            out.push_back('"');
            out.append(string.raw.data(), string.raw.size());
            out.push_back('"');
            return;
        }
        std::string text;
        appendWtf8(text, string);
        appendQuoted(out, QByteArrayView(text.data(), qsizetype(text.size())));
        return;
    }
    case Kind::Array:
        out.push_back('[');
        if (enterArray()) {
            bool first = true;
            do {
                if (!first)
                    out.push_back(',');
                first = false;
                appendCompactValue(compact);
            } while (nextInArray());
        }
        out.push_back(']');
        return;
    case Kind::Object:
        appendCompactObject(compact);
        return;
    }
}

// Members are written as they come; when their keys are not in the order of
// their code points (the order QJsonObject keeps), each once, the object is
// noted to be written again in that order.
void JsonReader::appendCompactObject(Compact &compact)
{
    std::string &out = compact.out;
    const qsizetype begin = qsizetype(out.size());
    const std::size_t first = compact.open.size();
    bool ordered = true;
    out.push_back('{');
    if (enterObject()) {
        do {
            const String key = readKey();
            Compact::Member member;
            if (key.plain) {
                member.keyAt = key.raw.data() - _text.data();
                member.keySize = key.raw.size();
            } else {
                member.keyAt = ~qsizetype(compact.keys.size());
                appendWtf8(compact.keys, key);
                member.keySize = qsizetype(compact.keys.size()) + member.keyAt + 1;
            }
            if (compact.open.size() > first) {
                out.push_back(',');
                ordered = ordered && bytesBefore(compact.keyOf(compact.open.back()), compact.keyOf(member));
            }
            member.begin = qsizetype(out.size());
            if (key.plain) {
                out.push_back('"');
                out.append(key.raw.data(), size_t(key.raw.size()));
                out.push_back('"');
            } else {
                appendQuoted(out, compact.keyOf(member));
            }
            out.push_back(':');
            appendCompactValue(compact);
            member.end = qsizetype(out.size());
            compact.open.push_back(member);
        } while (nextInObject());
    }
    out.push_back('}');
    if (!ordered) {
        const qsizetype count = qsizetype(compact.open.size() - first);
        compact.reorders.push_back({begin, qsizetype(out.size()), qsizetype(compact.kept.size()), count});
        compact.kept.insert(compact.kept.end(), compact.open.begin() + qsizetype(first), compact.open.end());
    }
    compact.open.resize(first);
}
