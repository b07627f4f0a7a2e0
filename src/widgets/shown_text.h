#pragma once

#include <QFontMetrics>
#include <QString>

// What of a text from the user or the server is laid out on screen. Laying
// out takes time in proportion to the length: a text of megabytes, which only a
// misbehaving server sends, would hold the window for seconds. No label, tip or
// painted line shows more than a few thousand characters, so longer texts are
// cut there; the record keeps its whole text.
namespace ui {

inline constexpr qsizetype maxShownChars = 4000;

// `text` cut to maxShownChars, an ellipsis marking the cut (never inside a
// surrogate pair); a shorter text as it is.
QString shownText(const QString &text);

// One line of `text` elided to `width`, as QFontMetrics::elidedText, after the cut above.
QString elided(const QFontMetrics &metrics, const QString &text, int width, Qt::TextElideMode mode = Qt::ElideRight);

}  // namespace ui
