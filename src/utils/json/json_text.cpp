#include "utils/json/json_text.h"

#include <QCborValue>
#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>

#include <cmath>

namespace JsonText {
namespace {

char hexDigit(unsigned v)
{
    return char(v < 10 ? '0' + v : 'a' + v - 10);
}

char *writeEscapedUnit(char *w, char16_t u)
{
    *w++ = '\\';
    *w++ = 'u';
    for (int shift = 12; shift >= 0; shift -= 4)
        *w++ = hexDigit((u >> shift) & 0xf);
    return w;
}

// The escape of a quote, a backslash or a control character.
char *writeAsciiEscape(char *w, char16_t u)
{
    *w++ = '\\';
    switch (u) {
    case u'"':
        *w++ = '"';
        break;
    case u'\\':
        *w++ = '\\';
        break;
    case 0x8:
        *w++ = 'b';
        break;
    case 0xc:
        *w++ = 'f';
        break;
    case 0xa:
        *w++ = 'n';
        break;
    case 0xd:
        *w++ = 'r';
        break;
    case 0x9:
        *w++ = 't';
        break;
    default:
        *w++ = 'u';
        *w++ = '0';
        *w++ = '0';
        *w++ = hexDigit(u >> 4);
        *w++ = hexDigit(u & 0xf);
    }
    return w;
}

// A quoted string: '"', '\\' and control characters escaped, the rest as
// UTF-8; an unpaired surrogate as its \u escape. Written through a pointer
// into room made once: one unit never takes more than six bytes.
void appendString(QByteArray &out, QStringView text)
{
    const qsizetype start = out.size();
    out.resize(start + 6 * text.size() + 2);
    char *w = out.data() + start;
    *w++ = '"';
    const char16_t *p = text.utf16();
    const char16_t *const end = p + text.size();
    while (p != end) {
        const char16_t u = *p++;
        if (u < 0x80) {
            if (u >= 0x20 && u != u'"' && u != u'\\') {
                *w++ = char(u);
                continue;
            }
            w = writeAsciiEscape(w, u);
        } else if (u < 0x800) {
            *w++ = char(0xc0 | (u >> 6));
            *w++ = char(0x80 | (u & 0x3f));
        } else if (u >= 0xd800 && u < 0xdc00 && p != end && *p >= 0xdc00 && *p < 0xe000) {
            const char32_t c = 0x10000 + ((char32_t(u) - 0xd800) << 10) + (char32_t(*p++) - 0xdc00);
            *w++ = char(0xf0 | (c >> 18));
            *w++ = char(0x80 | ((c >> 12) & 0x3f));
            *w++ = char(0x80 | ((c >> 6) & 0x3f));
            *w++ = char(0x80 | (c & 0x3f));
        } else if (u >= 0xd800 && u < 0xe000) {
            w = writeEscapedUnit(w, u);
        } else {
            *w++ = char(0xe0 | (u >> 12));
            *w++ = char(0x80 | ((u >> 6) & 0x3f));
            *w++ = char(0x80 | (u & 0x3f));
        }
    }
    *w++ = '"';
    out.truncate(w - out.constData());  // keeps the room for the next string
}

void appendNumber(QByteArray &out, const QJsonValue &value)
{
    // Integers keep their digits; other numbers take the shortest form that reads back the same.
    const QCborValue number = QCborValue::fromJsonValue(value);
    if (number.isInteger()) {
        out.append(QByteArray::number(number.toInteger()));
        return;
    }
    const double d = value.toDouble();
    // Below 2^53 the shortest text is exact; above, its trailing zeros would read back as another integer.
    constexpr double exactLimit = 9007199254740992.0;  // 2^53
    constexpr double int64Limit = 9223372036854775808.0;  // 2^63
    // -2^63 is a 64-bit integer too; Qt parses it as one in any form ("-9.223372036854775808e18").
    if (std::abs(d) >= exactLimit && d >= -int64Limit && d < int64Limit && d == std::floor(d))
        out.append(QByteArray::number(qint64(d)));
    else if (qIsFinite(d))
        out.append(QByteArray::number(d, 'g', QLocale::FloatingPointShortest));
    else
        out.append("null", 4);
}

template <typename Value>
void appendValue(QByteArray &out, const Value &value);

void appendArray(QByteArray &out, const QJsonArray &array)
{
    out.append('[');
    for (auto it = array.constBegin(); it != array.constEnd(); ++it) {
        if (it != array.constBegin())
            out.append(',');
        appendValue(out, *it);
    }
    out.append(']');
}

void appendObject(QByteArray &out, const QJsonObject &object)
{
    out.append('{');
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        if (it != object.constBegin())
            out.append(',');
        appendString(out, it.key());
        out.append(':');
        appendValue(out, it.value());
    }
    out.append('}');
}

// A value or a reference into its container, read without a copy.
template <typename Value>
void appendValue(QByteArray &out, const Value &value)
{
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        out.append("null", 4);
        return;
    case QJsonValue::Bool:
        if (value.toBool())
            out.append("true", 4);
        else
            out.append("false", 5);
        return;
    case QJsonValue::Double:
        appendNumber(out, QJsonValue(value));
        return;
    case QJsonValue::String:
        appendString(out, value.toString());
        return;
    case QJsonValue::Array:
        appendArray(out, value.toArray());
        return;
    case QJsonValue::Object:
        appendObject(out, value.toObject());
        return;
    }
}

}  // namespace

void appendCompact(QByteArray &out, const QJsonValue &value)
{
    appendValue(out, value);
}

void appendCompact(QByteArray &out, QJsonValueConstRef value)
{
    appendValue(out, value);
}

}  // namespace JsonText
