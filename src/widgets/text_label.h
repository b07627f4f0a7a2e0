#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QWidget;

// A plain-text label in a font and colour, its text cut as ui::shownText cuts it. The colour goes through the label's
// palette (`theme::setTextColor`), so it holds under the application sheet in
// any parent, a button's included; the background stays clear.
QLabel *textLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent = nullptr);
