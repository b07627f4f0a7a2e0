#pragma once

#include "platform/clock.h"

// A clock that stands still until a test moves it.
class FakeClock : public Clock {
public:
    explicit FakeClock(QDateTime start = QDateTime(QDate(2024, 3, 5), QTime(9, 30))) : _now(std::move(start)) {}

    QDateTime now() const override { return _now; }
    void setNow(const QDateTime &now) { _now = now; }
    void advance(qint64 ms) { _now = _now.addMSecs(ms); }

private:
    QDateTime _now;
};
