#pragma once

#include <QByteArray>
#include <QJsonValue>

// Compact JSON text, byte for byte as QJsonDocument::toJson(Compact) writes
// it, appended to a buffer the caller keeps: the cache writes a list per row
// and reuses one buffer instead of building a document for each. One
// difference: a whole number beyond 2^53 that is held as a double is written
// with all its digits, as the value is shown ("1234567890123456768"), where
// Qt writes the shortest text that reads back as the same double
// ("1234567890123456800"), which Qt then reads back as another integer.
namespace JsonText {

void appendCompact(QByteArray &out, const QJsonValue &value);
// The same for a value inside an array or object, read in place.
void appendCompact(QByteArray &out, QJsonValueConstRef value);

}  // namespace JsonText
