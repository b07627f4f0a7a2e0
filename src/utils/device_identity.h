#pragma once

#include <QString>

#include <optional>

// This computer's name and stable id, as sent with sign-ins and device registrations.

// Reads the device information once and sets the display name; a failure leaves it unset.
void initDeviceInfo();
// "<computer> - <OS name> <major>.<minor>.<build>", or getDeviceName() before initDeviceInfo.
QString getDeviceDisplayName();
// The output of the "hostname" command, "" when it cannot run.
QString getDeviceName();
// "windows_" + the machine id, none when there is none.
std::optional<QString> getStableDeviceId();
// The display name made header-safe, for "X-Device-Name".
QString getDeviceNameHeader();

// Forgets the display name (tests).
void resetDeviceInfoForTesting();
