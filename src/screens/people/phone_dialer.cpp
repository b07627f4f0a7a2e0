/*
 * Turns typed text into a tel: address and hands it to the given launcher or the desktop's URL
 * handler. Text with nothing to dial ends the call before a launch.
 */
#include "screens/people/phone_dialer.h"

#include "models/person_contacts.h"
#include "utils/app_error.h"
#include "widgets/app_toast.h"

#include <QDesktopServices>

void PhoneDialer::dial(QWidget *context, const QString &value, const Launcher &launch)
{
    const QString digits = dialDigits(value);
    if (digits.isEmpty())
        return;
    QUrl address;
    address.setScheme(QStringLiteral("tel"));
    address.setPath(digits);
    try {
        // An empty std::function tests false and selects the system handler.
        const bool opened = launch ? launch(address) : QDesktopServices::openUrl(address);
        if (!opened)
            showSnackBar(context, QStringLiteral("无法拨号：%1").arg(value));
    } catch (const std::exception &e) {
        showSnackBar(context, QStringLiteral("拨号失败：%1").arg(AppError::from(e)));
    }
}

void PhoneDialer::dialQuietly(const QString &value, const Launcher &launch)
{
    const QString digits = dialDigits(value);
    if (digits.isEmpty())
        return;
    QUrl address;
    address.setScheme(QStringLiteral("tel"));
    address.setPath(digits);
    // The launcher's result is ignored and std::exception swallowed; other thrown types still
    // reach the caller.
    try {
        if (launch)
            launch(address);
        else
            QDesktopServices::openUrl(address);
    } catch (const std::exception &) {}
}
