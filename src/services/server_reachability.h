#pragma once

#include <QObject>

// Whether the server answered the last request: one that reached it (with any
// status) or one that could not (no connection, a time-out before the status).
// The system's connectivity only says whether a network is there; a server that
// was down and answers again is seen here, by the HTTP client's requests.
class ServerReachability : public QObject {
    Q_OBJECT
public:
    ServerReachability() = default;

    // The one the HTTP client tells, for the run.
    static ServerReachability &instance();

    // Told by the HTTP client as each request's outcome is known, with the
    // epoch read when the request began: one begun before a reset tells nothing.
    quint64 epoch() const { return _epoch; }
    void noteAnswered(quint64 since);
    void noteUnanswered(quint64 since);

    // Unknown counts as reachable: only a request that went unanswered says otherwise.
    bool isReachable() const { return _reachable; }

    // Back to unknown, with nothing queued or under way to tell (tests).
    void resetForTesting();

Q_SIGNALS:
    // The first request answered after one or more that went unanswered. Told
    // from the event loop, once the request that saw it has been handled.
    void cameBack();

private:
    bool _reachable = true;
    quint64 _epoch = 0;  // a reset drops what was queued before it
};
