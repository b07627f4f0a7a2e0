#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

// One message bar for a window's ToastHost.
struct SnackBar {
    QString message;
    QIcon icon;  // null: text only
    QColor background;  // invalid: the theme's snack-bar colour
    int durationMs = 2000;
    bool floating = true;  // false: a plain bar across the bottom edge
    bool invisible = false;  // draws nothing; holds the queue for its duration
};
