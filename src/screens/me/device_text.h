#pragma once

#include "models/device.h"

#include <QString>

#include <optional>

// How one sign-in registration of the server's device list reads in the app.

// The label of a "device_type" (exact match: "windows" is known, "Windows" is
// not and reads as itself).
QString deviceTypeLabel(const QString &type);

// "device_name" when not empty, else the type's label ("Unknown" without a type).
QString deviceTitle(const Device &device);

// The device is this one's registration: its id text equals `currentId`, a
// missing id counting as none (two nones are equal).
bool isCurrentDevice(const Device &device, const std::optional<QString> &currentId);

// "最后登录 <time>", else "创建于 <time>", else "尚未登录".
QString formatDeviceTime(const QString &lastLoginAt, const QString &createdAt);

// An ISO 8601 time as "<year>-MM-dd HH:mm" in local time. Unreadable text
// shorter than 16 characters comes back unchanged; a longer one has its first
// "T" made a blank and is cut to 16 characters.
QString fmtLocalTime(const QString &text);
