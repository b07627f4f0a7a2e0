#pragma once

#include <QString>

#include <optional>

// What the sign-in code needs to know about this computer.
class DeviceInfo {
public:
    virtual ~DeviceInfo() = default;

    virtual QString computerName() const = 0;
    // The operating system's name as users know it ("Windows", "Linux").
    virtual QString osName() const = 0;
    // The operating system's version; 0 for a part that cannot be read.
    virtual int osMajorVersion() const = 0;
    virtual int osMinorVersion() const = 0;
    virtual int osBuildNumber() const = 0;
    // A stable id of this machine, or none when there is none to read.
    virtual std::optional<QString> machineId() const = 0;
    // The trimmed standard output of the system command "hostname" run without
    // arguments (synchronously, with a short time-out); none when it cannot run.
    virtual std::optional<QString> hostnameCommandOutput() const = 0;
};
