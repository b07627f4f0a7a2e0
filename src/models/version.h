#pragma once

#include <QString>

// Compares dotted numeric versions: -1 when a is older, 0 when equal, 1 when
// newer. Build ("+...") and pre-release ("-...") suffixes are ignored, every
// piece keeps only its digits (none, or too many to read, count as 0) and a
// missing piece counts as 0: "1.2" == "1.2.0", "v1.10" > "1.9". Never fails.
int compareVersions(const QString &a, const QString &b);
