#pragma once

class QApplication;
class QString;

// The application's look: the theme with every feature area's role rules. The
// app and the widget tests install it from here, so their sheets cannot differ.
QString appStyleSheet();
void applyAppTheme(QApplication &app);
