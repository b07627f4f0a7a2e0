/*
 * Answers with the zone id that Qt reads from the system.
 */
#pragma once

#include "platform/time_zone_source.h"

#include <QTimeZone>

class SystemTimeZoneSource : public TimeZoneSource {
public:
    QByteArray localZoneId() const override { return QTimeZone::systemTimeZoneId(); }
};
