#pragma once

#include <QByteArray>
#include <QJsonValue>

// Compact JSON text, byte for byte as QJsonDocument::toJson(Compact) writes
// it, appended to a buffer the caller keeps: the cache writes a list per row
// and reuses one buffer instead of building a document for each.
namespace JsonText {

void appendCompact(QByteArray &out, const QJsonValue &value);
// The same for a value inside an array or object, read in place.
void appendCompact(QByteArray &out, QJsonValueConstRef value);

}  // namespace JsonText
