/*
 * Writes a JSON value as compact text onto the end of a byte array, leaving what the array already
 * holds. appendCompact picks the form by type and calls itself for the elements of arrays and
 * objects, so the whole tree goes into the one buffer without a text per level. Strings are
 * converted from UTF-16 to UTF-8 and escaped in a single pass.
 */
#include "utils/json_text.h"

#include <QCborValue>
#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>

namespace JsonText {
namespace {

char hexDigit(unsigned v)
{
    return char(v < 10 ? '0' + v : 'a' + v - 10);
}

void appendEscapedUnit(QByteArray &out, char16_t u)
{
    out.append("\\u", 2);
    for (int shift = 12; shift >= 0; shift -= 4)
        out.append(hexDigit((u >> shift) & 0xf));
}

// A quoted string: '"', '\\' and control characters escaped, the rest as
// UTF-8; an unpaired surrogate as its \u escape.
void appendString(QByteArray &out, QStringView text)
{
    out.append('"');
    const char16_t *p = text.utf16();
    const char16_t *const end = p + text.size();
    while (p != end) {
        const char16_t u = *p++;
        if (u < 0x80) {
            if (u >= 0x20 && u != u'"' && u != u'\\') {
                out.append(char(u));
                continue;
            }
            out.append('\\');
            switch (u) {
            case u'"': out.append('"'); break;
            case u'\\': out.append('\\'); break;
            case 0x8: out.append('b'); break;
            case 0xc: out.append('f'); break;
            case 0xa: out.append('n'); break;
            case 0xd: out.append('r'); break;
            case 0x9: out.append('t'); break;
            default:
                out.append("u00", 3);
                out.append(hexDigit(u >> 4));
                out.append(hexDigit(u & 0xf));
            }
        } else if (u < 0x800) {
            // Two bytes, with the top five bits in the first: U+00E9 becomes c3 a9.
            out.append(char(0xc0 | (u >> 6)));
            out.append(char(0x80 | (u & 0x3f)));
        } else if (u >= 0xd800 && u < 0xdc00 && p != end && *p >= 0xdc00 && *p < 0xe000) {
            // Joins a surrogate pair and steps past its low half: d83d de00 gives 0x10000 + 0xf400
            // + 0x200 = U+1F600, written as f0 9f 98 80. The branch tests p against end before it
            // looks at the second unit.
            const char32_t c = 0x10000 + ((char32_t(u) - 0xd800) << 10) + (char32_t(*p++) - 0xdc00);
            out.append(char(0xf0 | (c >> 18)));
            out.append(char(0x80 | ((c >> 12) & 0x3f)));
            out.append(char(0x80 | ((c >> 6) & 0x3f)));
            out.append(char(0x80 | (c & 0x3f)));
        } else if (u >= 0xd800 && u < 0xe000) {
            // A high half without its low one, or a low half on its own, has no valid UTF-8 form.
            appendEscapedUnit(out, u);
        } else {
            out.append(char(0xe0 | (u >> 12)));
            out.append(char(0x80 | ((u >> 6) & 0x3f)));
            out.append(char(0x80 | (u & 0x3f)));
        }
    }
    out.append('"');
}

void appendNumber(QByteArray &out, const QJsonValue &value)
{
    // Integers keep their digits; other numbers take the shortest form that reads back the same.
    const QCborValue number = QCborValue::fromJsonValue(value);
    // QJsonValue reports integers and fractions alike as Double; the CBOR value tells them apart.
    // Through a double, 9007199254740993 would come out as 9007199254740992.
    if (number.isInteger()) {
        out.append(QByteArray::number(number.toInteger()));
        return;
    }
    const double d = value.toDouble();
    // JSON has no notation for infinity or NaN, so they become null.
    if (qIsFinite(d))
        out.append(QByteArray::number(d, 'g', QLocale::FloatingPointShortest));
    else
        out.append("null", 4);
}

}  // namespace

void appendCompact(QByteArray &out, const QJsonValue &value)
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
        appendNumber(out, value);
        return;
    case QJsonValue::String:
        appendString(out, value.toString());
        return;
    case QJsonValue::Array: {
        const QJsonArray array = value.toArray();
        out.append('[');
        for (qsizetype i = 0; i < array.size(); ++i) {
            if (i > 0)
                out.append(',');
            appendCompact(out, array.at(i));
        }
        out.append(']');
        return;
    }
    case QJsonValue::Object: {
        // The named copy keeps both iterators on the same object for the whole loop. QJsonObject
        // iterates in key order, so the members come out sorted.
        const QJsonObject object = value.toObject();
        out.append('{');
        for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
            if (it != object.constBegin())
                out.append(',');
            appendString(out, it.key());
            out.append(':');
            appendCompact(out, it.value());
        }
        out.append('}');
        return;
    }
    }
}

}  // namespace JsonText
