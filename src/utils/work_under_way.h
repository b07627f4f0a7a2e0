#pragma once

// Work the stores hand to Qt's thread pool and wait for, counted on the UI
// thread while one waits, so that a test knows the app has settled.
class WorkUnderWay {
public:
    WorkUnderWay() { ++_count; }
    ~WorkUnderWay() { --_count; }
    WorkUnderWay(const WorkUnderWay &) = delete;
    WorkUnderWay &operator=(const WorkUnderWay &) = delete;

    static int count() { return _count; }

private:
    static inline int _count = 0;
};
