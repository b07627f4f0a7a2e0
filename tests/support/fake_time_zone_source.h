#pragma once

#include "platform/time_zone_source.h"

// A time-zone source that names whatever zone the test sets.
class FakeTimeZoneSource : public TimeZoneSource {
public:
    explicit FakeTimeZoneSource(QByteArray zoneId = QByteArrayLiteral("Asia/Shanghai")) : zoneId(std::move(zoneId)) {}

    QByteArray localZoneId() const override { return zoneId; }

    QByteArray zoneId;
};
