#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QWidget;

// A plain-text label in a font and colour. The colour is a style sheet colour, so
// a parent's style sheet does not reach the text; the background stays clear.
QLabel *textLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent = nullptr);
