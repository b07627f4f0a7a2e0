#pragma once

#include "platform/device_info.h"

#include <QStringList>

// Device information on Linux. The OS version is the kernel's (major.minor.patch).
//
// machineId() never hands out the raw /etc/machine-id, which must not leave the
// machine: it answers an application-specific id derived from it with a keyed hash
// (HMAC-SHA256), 32 hex digits, stable for as long as the machine id is.
class LinuxDeviceInfo : public DeviceInfo {
public:
    // The files tried in turn for the machine id.
    static QStringList defaultMachineIdFiles();

    explicit LinuxDeviceInfo(QStringList machineIdFiles = defaultMachineIdFiles());

    QString computerName() const override;
    QString osName() const override;
    int osMajorVersion() const override;
    int osMinorVersion() const override;
    int osBuildNumber() const override;
    std::optional<QString> machineId() const override;
    std::optional<QString> hostnameCommandOutput() const override;

private:
    int kernelVersionPart(int index) const;

    QStringList _machineIdFiles;
};
