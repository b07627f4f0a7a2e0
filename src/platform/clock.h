#pragma once

#include <QDateTime>

// The current time, replaceable in tests.
class Clock {
public:
    virtual ~Clock() = default;
    // Local time.
    virtual QDateTime now() const = 0;
};
