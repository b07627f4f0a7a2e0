#pragma once

#include <QString>

class QWidget;

struct AppToastOptions {
    bool error = false;
    bool success = false;  // wins over `error`
};

// A floating two-second bar through the window's ToastHost: green with a check
// mark for success, red with an error icon for an error, else the theme's
// snack-bar colour with an information icon.
//   showAppToast(this, QStringLiteral("验证码已发送"), {.success = true});
void showAppToast(QWidget *context, const QString &message, AppToastOptions options = {});

// A plain two-second bar across the bottom edge, text only.
void showSnackBar(QWidget *context, const QString &message);
