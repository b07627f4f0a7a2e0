/*
 * Turns a message into a `SnackBar` for the toast host found from the calling widget, and shows
 * nothing when there is no host.
 */
#include "widgets/app_toast.h"

#include "widgets/snack_bar_style.h"
#include "widgets/theme/icons.h"
#include "widgets/toast_host.h"

void showAppToast(QWidget *context, const QString &message, AppToastOptions options)
{
    ToastHost *host = ToastHost::of(context);
    if (!host)
        return;
    const theme::SnackBarStyle &s = st::snackBar;
    SnackBar bar;
    bar.message = message;
    if (options.success) {
        bar.icon = icons::glyph(icons::Icon::CheckCircle);
        bar.background = s.successBackground;
    } else if (options.error) {
        bar.icon = icons::glyph(icons::Icon::ErrorOutline);
        bar.background = s.errorBackground;
    } else {
        bar.icon = icons::glyph(icons::Icon::InfoOutline);
        bar.background = s.infoBackground;
    }
    host->show(std::move(bar));
}

void showSnackBar(QWidget *context, const QString &message)
{
    if (ToastHost *host = ToastHost::of(context)) {
        SnackBar bar;
        bar.message = message;
        // Icon and background keep the `SnackBar` defaults; only the message and this flag are set
        // here.
        bar.floating = false;
        host->show(std::move(bar));
    }
}
