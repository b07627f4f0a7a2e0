#pragma once

#include "app/app_theme.h"

#include <QApplication>
#include <QFont>
#include <QPalette>
#include <QString>

namespace test {

// The app's look (palette, font and application style sheet) for the life of
// this object; what was there before is put back afterwards. Screenshots are
// taken in it, as the app shows its pages.
class AppLook {
public:
    AppLook() : _palette(QApplication::palette()), _font(QApplication::font()), _sheet(qApp->styleSheet())
    {
        applyAppTheme(*qApp);
    }
    ~AppLook()
    {
        qApp->setStyleSheet(_sheet);
        QApplication::setPalette(_palette);
        QApplication::setFont(_font);
    }
    AppLook(const AppLook &) = delete;
    AppLook &operator=(const AppLook &) = delete;

private:
    QPalette _palette;
    QFont _font;
    QString _sheet;
};

}  // namespace test
