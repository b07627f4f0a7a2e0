#include "services/request_scope.h"

#include "utils/detached_task.h"

namespace {

// Requests are sent from the UI thread; another thread has no scope.
thread_local RequestScope *innermost = nullptr;

}  // namespace

RequestScope::RequestScope(const Owner &owner) : _owner(owner), _outer(innermost)
{
    innermost = this;
}

RequestScope::~RequestScope()
{
    innermost = _outer;
}

RequestScope::Owner RequestScope::take()
{
    if (!innermost || innermost->_taken)
        return {};
    innermost->_taken = true;
    return innermost->_owner;
}

RequestScope::Owner RequestScope::peek()
{
    if (!innermost || innermost->_taken)
        return {};
    return innermost->_owner;
}

void startDetachedFor(const QObject *owner, std::function<QCoro::Task<void>()> make, QString context)
{
    // The task starts at once, so its first request is sent within the scope.
    RequestScope::call(owner, [&] { startDetached(std::move(make), std::move(context)); });
}
