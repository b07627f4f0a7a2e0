#pragma once

#include <QByteArray>

// The name of the system's local time zone, replaceable in tests.
class TimeZoneSource {
public:
    virtual ~TimeZoneSource() = default;
    // An IANA name such as "Asia/Shanghai"; empty when the system does not say.
    virtual QByteArray localZoneId() const = 0;
};
