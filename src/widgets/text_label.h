#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QWidget;

namespace theme {
struct TextStyle;
}

// A plain-text label in a font and colour, its text cut as ui::shownText cuts it. The colour goes through the label's
// palette (`theme::setTextColor`), so it holds under the application sheet in
// any parent, a button's included; the background stays clear. Every label of
// plain text is made here; a caller adds what its place needs (word wrap,
// alignment, an object name).
QLabel *textLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent = nullptr);

// The same in a text style's font (times `scale`) and colour.
QLabel *textLabel(const QString &text, const theme::TextStyle &style, QWidget *parent = nullptr, qreal scale = 1.0);

// `label`, wrapping its words at its width.
QLabel *wordWrapped(QLabel *label);
