#pragma once

#include <QString>
#include <QUrl>

#include <functional>

class QWidget;

// Calls a typed phone number through the system's "tel" handler.
class PhoneDialer {
public:
    PhoneDialer() = delete;

    // Opens the address; false when nothing can open it. Failures throw.
    using Launcher = std::function<bool(const QUrl &address)>;

    // Dials the digits and plus signs of `value` through `launch` (empty: the
    // system's handler); nothing when none are left. Reports "无法拨号：<value>"
    // when no handler takes the address and "拨号失败：<text>" when launching fails.
    static void dial(QWidget *context, const QString &value, const Launcher &launch = {});
    // The same without any message: a number nothing can call is left alone.
    static void dialQuietly(const QString &value, const Launcher &launch = {});
};
