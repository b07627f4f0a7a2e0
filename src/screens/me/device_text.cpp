/*
 * Turns a device record into the texts of its row: a label for the type, a title, a sign-in line,
 * and the test for the app's own device. The title falls back to the type label, and the sign-in
 * line sends whichever time it picks through fmtLocalTime. Apart from the constant label table,
 * the functions share no state.
 */
#include "screens/me/device_text.h"

// parseIsoDateTime: the shown times are parsed from the texts the device holds.
#include "utils/json/json_value.h"

#include <QHash>

QString deviceTypeLabel(const QString &type)
{
    static const QHash<QString, QString> labels{
        {QStringLiteral("android"), QStringLiteral("Android")}, {QStringLiteral("ios"), QStringLiteral("iOS")},
        {QStringLiteral("windows"), QStringLiteral("Windows")}, {QStringLiteral("macos"), QStringLiteral("macOS")},
        {QStringLiteral("linux"), QStringLiteral("Linux")},     {QStringLiteral("web"), QStringLiteral("Web")},
    };
    return labels.value(type, type);
}

QString deviceTitle(const Device &device)
{
    const QString name = device.name();
    if (!name.isEmpty())
        return name;
    return deviceTypeLabel(device.type());
}

bool isCurrentDevice(const Device &device, const std::optional<QString> &currentId)
{
    return device.ownId() == currentId;
}

QString formatDeviceTime(const QString &lastLoginAt, const QString &createdAt)
{
    if (!lastLoginAt.isEmpty())
        return QStringLiteral("最后登录 ") + fmtLocalTime(lastLoginAt);
    if (!createdAt.isEmpty())
        return QStringLiteral("创建于 ") + fmtLocalTime(createdAt);
    return QStringLiteral("尚未登录");
}

QString fmtLocalTime(const QString &text)
{
    if (const std::optional<QDateTime> parsed = parseIsoDateTime(text)) {
        const QDateTime local = parsed->toLocalTime();
        // The year is added as a plain number, without zero padding. At UTC+8, 2024-03-05T01:30Z
        // gives "2024-03-05 09:30".
        return QString::number(local.date().year()) + local.toString(QStringLiteral("-MM-dd HH:mm"));
    }
    if (text.size() < 16)
        return text;
    QString cut = text;
    const qsizetype t = cut.indexOf(QLatin1Char('T'));
    // Should the parser refuse "2024-13-05T10:20:30", it reads "2024-13-05 10:20".
    if (t >= 0)
        cut[t] = QLatin1Char(' ');
    return cut.left(16);
}
