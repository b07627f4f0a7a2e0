#pragma once

#include <QElapsedTimer>

// The pull past a list's top that asks for a refresh: wheel travel upwards
// while already at the top, or a drag downwards that started at the top. The
// list feeds it its events and refreshes when a call returns true.
class PullGesture {
public:
    // Wheel travel (in eighths of a degree) past the top that counts as a pull.
    static inline int wheelThreshold = 240;
    // Drag distance in pixels.
    static inline int dragThreshold = 80;

    // True when the wheel is taken as (part of) a pull; `pulled` says whether it completed one.
    bool wheel(int dy, bool atTop, bool &pulled);
    // A press that may start a drag pull.
    void press(bool startsPull, int y);
    // True when the drag just completed a pull.
    bool move(int y);
    void release() { _dragging = false; }
    bool isDragging() const { return _dragging; }

private:
    void reset();

    int _wheelPull = 0;
    QElapsedTimer _lastWheel;
    bool _dragging = false;
    int _pressY = 0;
};
