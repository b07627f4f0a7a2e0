#include "screens/me/device_text.h"

#include "utils/json/json_value.h"

#include <QHash>

QString deviceText(const QJsonObject &device, const QString &key, const QString &fallback)
{
    return jStr(device.value(key), fallback);
}

QString deviceIdOf(const QJsonObject &device)
{
    return deviceText(device, QStringLiteral("id"));
}

QString deviceTypeLabel(const QString &type)
{
    static const QHash<QString, QString> labels{
        {QStringLiteral("android"), QStringLiteral("Android")}, {QStringLiteral("ios"), QStringLiteral("iOS")},
        {QStringLiteral("windows"), QStringLiteral("Windows")}, {QStringLiteral("macos"), QStringLiteral("macOS")},
        {QStringLiteral("linux"), QStringLiteral("Linux")},     {QStringLiteral("web"), QStringLiteral("Web")},
    };
    return labels.value(type, type);
}

QString deviceTitle(const QJsonObject &device)
{
    const QString name = deviceText(device, QStringLiteral("device_name"));
    if (!name.isEmpty())
        return name;
    return deviceTypeLabel(deviceText(device, QStringLiteral("device_type"), QStringLiteral("Unknown")));
}

bool isCurrentDevice(const QJsonObject &device, const std::optional<QString> &currentId)
{
    const QJsonValue id = device.value(QStringLiteral("id"));
    const std::optional<QString> own =
        (id.isUndefined() || id.isNull()) ? std::nullopt : std::optional<QString>(jStr(id));
    return own == currentId;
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
        return QString::number(local.date().year()) + local.toString(QStringLiteral("-MM-dd HH:mm"));
    }
    if (text.size() < 16)
        return text;
    QString cut = text;
    const qsizetype t = cut.indexOf(QLatin1Char('T'));
    if (t >= 0)
        cut[t] = QLatin1Char(' ');
    return cut.left(16);
}
