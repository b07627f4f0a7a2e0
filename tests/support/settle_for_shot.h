#pragma once

#include "support/async_test.h"
#include "support/settle.h"

#include <QAbstractAnimation>
#include <QApplication>
#include <QWidget>

namespace test {

// True while a finite animation of a shown window runs (slides, swipes,
// fades); endless ones (busy spinners) never end, so they do not count.
inline bool animationRunning()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (const QWidget *window : windows) {
        if (!window->isVisible())
            continue;
        for (const QAbstractAnimation *a : window->findChildren<QAbstractAnimation *>()) {
            if (a->state() == QAbstractAnimation::Running && a->loopCount() >= 0)
                return true;
        }
    }
    return false;
}

// settle(), then until no finite animation runs: what a screenshot waits for.
inline bool settleForShot(int timeoutMs = 5000)
{
    if (!settle(timeoutMs) || !spinUntil([] { return !animationRunning(); }, timeoutMs))
        return false;
    runPostedEvents();
    return true;
}

}  // namespace test
