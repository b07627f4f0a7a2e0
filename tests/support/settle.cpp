#include "support/settle.h"

#include "services/cache_reader.h"
#include "services/network_pool.h"
#include "support/async_test.h"
#include "utils/work_under_way.h"

#include <QCoreApplication>

namespace test {
namespace {

// Requests, reads of the cache and the stores' work on Qt's thread pool: each may lead to more work.
bool requestsUnderWay()
{
    return !NetworkPool::repliesUnderWay().isEmpty() || CacheReader::readsUnderWay() > 0 || WorkUnderWay::count() > 0;
}

}  // namespace

void runPostedEvents()
{
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

bool settle(int timeoutMs)
{
    // A finished reply may start the next request: settled means none runs after the posted work ran.
    for (int pass = 0; pass < 20; ++pass) {
        if (!spinUntil([] { return !requestsUnderWay(); }, timeoutMs))
            return false;
        runPostedEvents();
        if (!requestsUnderWay())
            return true;
    }
    return !requestsUnderWay();
}

}  // namespace test
