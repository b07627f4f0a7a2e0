/*
 * Maps common typographic characters to ASCII look-alikes, drops whatever else is not printable
 * ASCII, then trims spaces from both ends.
 */
#include "utils/header_safe_value.h"

QString headerSafeValue(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case 0x2018:
        case 0x2019:
            out += QLatin1Char('\'');
            continue;
        case 0x201C:
        case 0x201D:
            out += QLatin1Char('"');
            continue;
        case 0x2013:
        case 0x2014:
            out += QLatin1Char('-');
            continue;
        case 0x00A0:
            out += QLatin1Char(' ');
            continue;
        case 0xFF08:
            out += QLatin1Char('(');
            continue;
        case 0xFF09:
            out += QLatin1Char(')');
            continue;
        case 0xFF0C:
            out += QLatin1Char(',');
            continue;
        default:
            break;
        }
        // Line breaks, tabs and both halves of a surrogate pair vanish with nothing in their
        // place: "a\r\nb" becomes "ab".
        if (c.unicode() >= 0x20 && c.unicode() <= 0x7E)
            out += c;
    }
    // Only spaces are trimmed: the other kept characters are all printable.
    qsizetype start = 0;
    // Trimming comes after the mapping, so no-break spaces at the ends go too.
    qsizetype end = out.size();
    while (start < end && out.at(start) == QLatin1Char(' '))
        ++start;
    while (end > start && out.at(end - 1) == QLatin1Char(' '))
        --end;
    // With nothing but spaces, start meets end and the result is empty.
    return out.mid(start, end - start);
}
