#include "services/request_scope.h"

namespace {

// Requests are sent from the UI thread; another thread has no scope.
thread_local const QObject *current = nullptr;

}  // namespace

RequestScope::RequestScope(const QObject *owner) : _previous(current)
{
    current = owner;
}

RequestScope::~RequestScope()
{
    current = _previous;
}

const QObject *RequestScope::owner()
{
    return current;
}
