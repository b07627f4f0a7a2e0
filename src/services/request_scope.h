#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <utility>

// Whose requests are sent now. A request sent for an owner ends
// (CancelledError) when the owner goes: a screen starts each of its reads
// through call(this, ...), so its reads end with it.
//
// A scope stands only while the one call it was opened for runs, and the first
// to take it (HttpClient::send, or a store's load as its first step) is the
// only one it serves: a handler of a signal sent on the way (a store's
// changed()) that starts a read of its own reads for no one, not for the
// screen. HttpClient::send takes the scope when it is called, before its first
// wait, so a scope covers the calls that reach their request without waiting
// first; a call that sends again after a wait keeps its Owner and sends
// through call() once more.
class RequestScope {
public:
    // Who a request is for: no one (it runs to its end), or an owner, which
    // may have gone since (a request sent for it then ends at once).
    class Owner {
    public:
        Owner() = default;
        explicit Owner(const QObject *owner) : _object(owner), _owned(owner != nullptr) {}

        bool isOwned() const { return _owned; }
        // Null for no one and for an owner that went.
        const QObject *object() const { return _object.data(); }

    private:
        QPointer<const QObject> _object;
        bool _owned = false;
    };

    RequestScope(const RequestScope &) = delete;
    RequestScope &operator=(const RequestScope &) = delete;

    // Calls start() (a store or service call that starts a read) with the
    // requests it sends before its first wait owned by `owner`; returns what
    // start() returns. Never await inside start(): the scope ends with it.
    template <typename Start>
    static auto call(const Owner &owner, Start &&start) -> decltype(std::forward<Start>(start)())
    {
        const RequestScope scope(owner);
        return std::forward<Start>(start)();
    }
    template <typename Start>
    static auto call(const QObject *owner, Start &&start) -> decltype(std::forward<Start>(start)())
    {
        return call(Owner(owner), std::forward<Start>(start));
    }

    // The owner of the innermost scope, taken: whatever asks after it within
    // that scope gets no one.
    static Owner take();
    // The same, left for the next to take it (a call that sends more later).
    static Owner peek();

private:
    explicit RequestScope(const Owner &owner);
    ~RequestScope();

    const Owner _owner;
    RequestScope *const _outer;
    bool _taken = false;
};

// startDetached(make, context) with the read that make() starts owned by `owner`.
void startDetachedFor(const QObject *owner, std::function<QCoro::Task<void>()> make, QString context);
