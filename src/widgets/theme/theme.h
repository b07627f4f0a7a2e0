#pragma once

#include "widgets/theme/text_style.h"

#include <QFont>
#include <QPalette>
#include <QString>
#include <QStringList>

class QAbstractButton;
class QApplication;

namespace theme {

// The font families, in order of preference: the first one that exists draws
// Chinese with simplified glyph shapes on Linux, the second on Windows.
QStringList fontFamilies();

// A font of the theme's families at a pixel size (times `scale`).
QFont font(int pixelSize, QFont::Weight weight = QFont::Normal, qreal scale = 1.0);
QFont font(const TextStyle &style, qreal scale = 1.0);

// Plain text as rich text whose lines stand `factor` times the font's pixel
// size apart. Proportional line heights would multiply the font's own line
// spacing, which for CJK fonts is already tall. The text is cut as
// ui::shownText cuts it.
QString spacedText(const QString &plainText, int fontPixels, qreal factor);

QPalette applicationPalette();
// The sheet with the feature areas' role rules, which the app gathers
// (`app/app_theme.h`): the theme knows no area.
QString applicationStyleSheet(const QString &areaRules);

// Installs the look on the application: style, font, palette and style sheet.
void apply(QApplication &app, const QString &areaRules);

// Button looks of the style sheet (Material 3 button kinds).
enum class ButtonVariant {
    Filled,  // filled primary
    Tonal,  // light primary tint
    Outlined,  // outline, primary text
    Text,  // no container, primary text
    Danger,  // filled error red
    DangerText,  // no container, red text
    Icon,  // round icon button
};
void setButtonVariant(QAbstractButton *button, ButtonVariant variant);

// True while `widget` holds the focus and its window got it from the keyboard:
// custom-painted controls show their focus layer only then.
bool hasKeyboardFocus(const QWidget *widget);

}  // namespace theme
