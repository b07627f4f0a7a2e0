/*
 * Builds the texts that identify this computer from what Platform::deviceInfo() supplies.
 * initDeviceInfo fills one process-wide optional name; getDeviceDisplayName reads it and falls
 * back to the host name while it is unset, and the header text is derived from that result.
 */
#include "utils/device_identity.h"

#include "platform/platform.h"
#include "utils/header_safe_value.h"

#include <QDebug>

namespace {

std::optional<QString> &displayName()
{
    static std::optional<QString> name;
    return name;
}

}  // namespace

void initDeviceInfo()
{
    try {
        const DeviceInfo &info = Platform::deviceInfo();
        // One pass: a "%3" inside the computer name stays as it is.
        displayName() = QStringLiteral("%1 - %2 %3.%4.%5")
                            .arg(info.computerName(), info.osName(), QString::number(info.osMajorVersion()),
                                 QString::number(info.osMinorVersion()), QString::number(info.osBuildNumber()));
    } catch (const std::exception &e) {
        qWarning().noquote() << "initDeviceInfo error:" << e.what();
    }
}

QString getDeviceDisplayName()
{
    // The fallback also covers an initDeviceInfo that threw, since the name is then still unset.
    return displayName() ? *displayName() : getDeviceName();
}

QString getDeviceName()
{
    return Platform::deviceInfo().hostnameCommandOutput().value_or(QString());
}

std::optional<QString> getStableDeviceId()
{
    const std::optional<QString> id = Platform::deviceInfo().machineId();
    // A machine id of nothing but whitespace counts as none, so a bare "windows_" prefix is never
    // returned.
    if (!id || id->trimmed().isEmpty())
        return std::nullopt;
    return QStringLiteral("windows_") + *id;
}

QString getDeviceNameHeader()
{
    return headerSafeValue(getDeviceDisplayName());
}

void resetDeviceInfoForTesting()
{
    displayName().reset();
}
