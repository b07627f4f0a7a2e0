#pragma once

class QObject;

// Whose requests are sent now. A request sent while a scope stands belongs to
// its owner and ends (CancelledError) when the owner goes: a screen opens one
// around the store calls that start its reads, so its reads end with it.
// HttpClient::send reads the scope when it is called, before its first wait,
// so a scope covers the calls that reach their request without waiting first
// (the stores' loads do) and never spans a co_await itself. Scopes nest; the
// innermost counts.
class RequestScope {
public:
    explicit RequestScope(const QObject *owner);
    ~RequestScope();
    RequestScope(const RequestScope &) = delete;
    RequestScope &operator=(const RequestScope &) = delete;

    // The owner of requests sent now; null outside every scope.
    static const QObject *owner();

private:
    const QObject *_previous;
};
