/*
 * Sums wheel travel, or measures a drag from its press, until a threshold completes a pull.
 */
#include "widgets/pull_gesture.h"

namespace {

// A pause longer than this starts a new pull gesture.
constexpr qint64 kWheelGestureGapMs = 400;

}  // namespace

void PullGesture::reset()
{
    _wheelPull = 0;
    _dragging = false;
}

bool PullGesture::wheel(int dy, bool atTop, bool &pulled)
{
    pulled = false;
    // Scrolling down or leaving the top forfeits the travel summed so far.
    if (dy <= 0 || !atTop) {
        _wheelPull = 0;
        return false;
    }
    if (!_lastWheel.isValid() || _lastWheel.elapsed() > kWheelGestureGapMs)
        _wheelPull = 0;
    _lastWheel.restart();
    _wheelPull += dy;
    if (_wheelPull >= wheelThreshold) {
        reset();
        pulled = true;
    }
    return true;
}

void PullGesture::press(bool startsPull, int y)
{
    _dragging = startsPull;
    _pressY = y;
}

bool PullGesture::move(int y)
{
    if (!_dragging || y - _pressY < dragThreshold)
        return false;
    // Ends the drag, so further moves report nothing until the next press.
    reset();
    return true;
}
