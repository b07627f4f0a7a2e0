#pragma once

#include <QList>
#include <QRgb>
#include <QString>

// A person's round avatar, derived from the name alone, so the same person
// looks the same on every screen.

// The eight avatar colours, in order.
const QList<QRgb> &avatarPalette();
// The first character of the trimmed name (a character outside the basic
// plane whole); "?" for a blank name.
QString initialsOf(const QString &name);
// The palette colour at the name's 31-bit hash modulo 8; the palette's indigo for a blank name.
QRgb avatarColorFor(const QString &name);
