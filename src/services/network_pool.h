#pragma once

#include <QList>

class QNetworkAccessManager;
class QNetworkReply;

// The network access managers that requests go through, each lent to one
// request at a time. Qt runs each manager's HTTP on a thread of its own and
// reads a reply's header section without any limit: a server whose headers
// never end keeps that thread reading, and whatever is queued to the thread
// (an abort, the next request, the quit at the close) waits behind it. So no
// two requests share a manager while they run, a manager whose request was cut
// short is never lent again, and nothing on this thread ever waits for one.
class NetworkPool {
public:
    NetworkPool() = delete;

    // One request's hold on a manager: lent when made, back to the pool when
    // it goes after keep() (its connection serves the next request), else
    // retired: deleted on a thread of its own, where a held one may wait.
    class Lease {
    public:
        Lease();
        ~Lease();
        Lease(const Lease &) = delete;
        Lease &operator=(const Lease &) = delete;

        QNetworkAccessManager &manager() const { return *_manager; }
        // The request ended by itself: the manager's thread is free.
        void keep() { _fit = true; }

    private:
        QNetworkAccessManager *_manager;
        bool _fit = false;
    };

    // The replies under way, an update download's included.
    static QList<QNetworkReply *> repliesUnderWay();

    // Closes the connections that idle managers keep (a test whose TLS trust ends).
    static void closeKeptConnections();

    // The application has closed: replies still under way are dropped
    // unanswered (their requests never resume), idle managers go, and a
    // manager that may be held by a misbehaving server is left to end with
    // the process rather than waited for. The pool starts afresh when used again.
    static void close();
};
