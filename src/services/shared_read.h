#pragma once

#include "services/request_scope.h"

#include <QObject>
#include <QPointer>

#include <utility>

// One of a store's reads that several screens may wait on at once (the list a
// load fills): the loads of it that run at the same time share their askers,
// and its requests end (CancelledError) only once every screen that asked
// while it ran is gone. A load asked for by no one (a sync, the start) keeps
// them to their end. Once no load of it runs, the next one starts afresh.
class SharedRead {
public:
    // One load, from its start to its end; lives in the load's coroutine.
    class Load {
    public:
        ~Load();
        Load(const Load &) = delete;
        Load &operator=(const Load &) = delete;

        // Calls start() (the service call) with its requests owned by the askers.
        template <typename Start>
        auto send(Start &&start) const
        {
            return RequestScope::call(_owner, std::forward<Start>(start));
        }
        // Every screen that asked went before the answer: whatever came of the
        // read is nobody's, and the store stays as it was.
        bool abandoned() const { return _askers.isNull(); }

    private:
        friend class SharedRead;
        Load(QObject *askers, const RequestScope::Owner &asker);

        QPointer<QObject> _askers;
        const RequestScope::Owner _owner;
    };

    SharedRead() = default;
    ~SharedRead();
    SharedRead(const SharedRead &) = delete;
    SharedRead &operator=(const SharedRead &) = delete;

    // A load for whoever the request scope standing now is for (taken, so
    // that nothing the load does on its way reads for that screen): the
    // store's load calls it first of all.
    Load begin();

private:
    QPointer<QObject> _askers;
};
