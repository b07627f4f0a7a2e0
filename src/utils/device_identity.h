#pragma once

#include <QString>

#include <optional>

class Preferences;

// This computer's name and stable id, as sent with sign-ins and device registrations.

// Reads the device information once and sets the display name; a failure leaves it unset.
void initDeviceInfo();
// "<computer> - Windows <major>.<minor>.<build>", or getDeviceName() before initDeviceInfo.
QString getDeviceDisplayName();
// The output of the "hostname" command, "" when it cannot run.
QString getDeviceName();
// "windows_" + the machine id, none when there is none.
std::optional<QString> getStableDeviceId();
// The display name made header-safe, for "X-Device-Name".
QString getDeviceNameHeader();
// The machine id form when readable, else the id kept under "stable_device_id"
// (generated once as "native_<ms>_<µs>"). Never empty.
QString stableDeviceId(Preferences &preferences);

// Forgets the display name (tests).
void resetDeviceInfoForTesting();
