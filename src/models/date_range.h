#pragma once

#include <QDateTime>

// A period of the money screens: both ends are points in local time.
struct DateRange {
    QDateTime start;
    QDateTime end;

    // The same two points in time (not the same text or zone object).
    bool samePoints(const DateRange &other) const { return start == other.start && end == other.end; }
};
