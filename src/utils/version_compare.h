#pragma once

#include <QString>

// -1, 0 or 1 as `a` is older than, equal to or newer than `b`. Build ("+...") and
// pre-release ("-...") suffixes are ignored; each dot-separated piece counts by its
// digits only (none = 0) and a missing piece is 0, so "0.6.8", "0.6.8.0" and
// "0.6.8-rc1" are equal. Never fails.
int compareVersions(const QString &a, const QString &b);
