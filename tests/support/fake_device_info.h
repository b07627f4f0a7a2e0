#pragma once

#include "platform/device_info.h"

// Device information with fields that tests set directly.
class FakeDeviceInfo : public DeviceInfo {
public:
    QString name = QStringLiteral("TEST-PC");
    QString os = QStringLiteral("Windows");
    int major = 10;
    int minor = 0;
    int build = 19045;
    std::optional<QString> machine;
    std::optional<QString> hostname = QStringLiteral("test-pc");

    QString computerName() const override { return name; }
    QString osName() const override { return os; }
    int osMajorVersion() const override { return major; }
    int osMinorVersion() const override { return minor; }
    int osBuildNumber() const override { return build; }
    std::optional<QString> machineId() const override { return machine; }
    std::optional<QString> hostnameCommandOutput() const override { return hostname; }
};
