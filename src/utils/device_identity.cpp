#include "utils/device_identity.h"

#include "platform/platform.h"
#include "services/preferences.h"
#include "utils/header_safe_value.h"

#include <QDateTime>
#include <QDebug>

#include <chrono>

namespace {

std::optional<QString> &displayName()
{
    static std::optional<QString> name;
    return name;
}

const QString kStableIdKey = QStringLiteral("stable_device_id");

}  // namespace

void initDeviceInfo()
{
    try {
        const DeviceInfo &info = Platform::deviceInfo();
        displayName() = QStringLiteral("%1 - Windows %2.%3.%4")
                            .arg(info.computerName())
                            .arg(info.osMajorVersion())
                            .arg(info.osMinorVersion())
                            .arg(info.osBuildNumber());
    } catch (const std::exception &e) {
        qWarning().noquote() << "initDeviceInfo error:" << e.what();
    }
}

QString getDeviceDisplayName()
{
    return displayName() ? *displayName() : getDeviceName();
}

QString getDeviceName()
{
    return Platform::deviceInfo().hostnameCommandOutput().value_or(QString());
}

std::optional<QString> getStableDeviceId()
{
    const std::optional<QString> id = Platform::deviceInfo().machineId();
    if (!id || id->trimmed().isEmpty())
        return std::nullopt;
    return QStringLiteral("windows_") + *id;
}

QString getDeviceNameHeader()
{
    return headerSafeValue(getDeviceDisplayName());
}

QString stableDeviceId(Preferences &preferences)
{
    if (const auto machine = getStableDeviceId())
        return *machine;
    try {
        const auto stored = preferences.getString(kStableIdKey);
        if (stored && !stored->isEmpty())
            return *stored;
    } catch (const std::exception &e) {
        qWarning().noquote() << "stableDeviceId: unreadable stored id:" << e.what();
    }
    using namespace std::chrono;
    const auto now = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    const QString id = QStringLiteral("native_%1_%2").arg(now / 1000).arg(now % 1000);
    try {
        preferences.setString(kStableIdKey, id);
    } catch (const std::exception &e) {
        qWarning().noquote() << "stableDeviceId: cannot keep the generated id:" << e.what();
    }
    return id;
}

void resetDeviceInfoForTesting()
{
    displayName().reset();
}
