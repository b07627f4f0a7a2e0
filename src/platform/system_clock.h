/*
 * Answers with the computer's current local date and time.
 */
#pragma once

#include "platform/clock.h"

class SystemClock : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};
