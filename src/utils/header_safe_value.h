#pragma once

#include <QString>

// A text reduced to printable ASCII (space to tilde), so it can travel in an HTTP header.
QString headerSafeValue(const QString &text);
