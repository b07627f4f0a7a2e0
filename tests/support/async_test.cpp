/*
 * Waits by running a local event loop until a single-shot timer quits it; unlike spinUntil(), it
 * does not scale the time.
 */
#include "support/async_test.h"

namespace test {

void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace test
