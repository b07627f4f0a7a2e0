#include "services/network_pool.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSet>
#include <QThread>

#include <atomic>
#include <memory>
#include <vector>

namespace {

// Kept for the next requests, each with its connection: the most a screen starts at once.
constexpr std::size_t kIdleKept = 6;

QNetworkAccessManager *newManager()
{
    auto *manager = new QNetworkAccessManager;
    manager->setAutoDeleteReplies(false);
    // A request that sets no policy of its own follows no redirect.
    manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    return manager;
}

QList<QNetworkReply *> repliesOf(const QNetworkAccessManager &manager)
{
    return manager.findChildren<QNetworkReply *>(Qt::FindDirectChildrenOnly);
}

// Deletes retired managers on a thread of its own: deleting one waits (up to
// Qt's five seconds) for its network thread, which a misbehaving reply may hold.
class Reaper {
public:
    // `manager` has no replies left.
    void take(QNetworkAccessManager *manager)
    {
        if (!_thread) {
            _thread = new QThread;
            _thread->setObjectName(QStringLiteral("network reaper"));
            _worker = new QObject;
            _worker->moveToThread(_thread);
            _thread->start();
        }
        manager->moveToThread(_thread);
        _pending->fetch_add(1);
        const auto deleteIt = [manager, pending = _pending] {
            delete manager;
            pending->fetch_sub(1);
        };
        QMetaObject::invokeMethod(_worker, deleteIt, Qt::QueuedConnection);
    }

    // Ends the thread when it has nothing left to delete; one still deleting
    // (waiting for a held network thread) is left to end with the process.
    void finish()
    {
        if (_thread && _pending->load() == 0) {
            _thread->quit();
            _thread->wait();
            delete _worker;
            delete _thread;
        }
        _thread = nullptr;
        _worker = nullptr;
        _pending = std::make_shared<std::atomic<int>>(0);
    }

private:
    QThread *_thread = nullptr;
    QObject *_worker = nullptr;
    std::shared_ptr<std::atomic<int>> _pending = std::make_shared<std::atomic<int>>(0);
};

struct Pool {
    std::vector<QNetworkAccessManager *> idle;
    QSet<QNetworkAccessManager *> lent;
    // Retired, waiting for their replies to go before they leave this thread.
    QSet<QNetworkAccessManager *> retiring;
    Reaper reaper;
};

Pool &pool()
{
    static Pool instance;
    static const bool closedWithTheApplication = [] {
        // While the application still stands: its network threads could
        // otherwise deliver an event into the ended one.
        qAddPostRoutine([] { NetworkPool::close(); });
        return true;
    }();
    Q_UNUSED(closedWithTheApplication);
    return instance;
}

// Hands `manager` to the reaper once its replies are gone. Replies are
// deleted on this thread, where they were made, and never from inside one of
// their own signals, so this runs from the event loop.
void handOver(QNetworkAccessManager *manager)
{
    Pool &p = pool();
    if (!p.retiring.contains(manager))
        return;  // left at the close
    const QList<QNetworkReply *> replies = repliesOf(*manager);
    if (!replies.isEmpty()) {
        for (QNetworkReply *reply : replies)
            reply->deleteLater();
        QObject::connect(
            replies.last(), &QObject::destroyed, manager, [manager] { handOver(manager); }, Qt::QueuedConnection);
        return;
    }
    p.retiring.remove(manager);
    p.reaper.take(manager);
}

void retire(QNetworkAccessManager *manager)
{
    pool().retiring.insert(manager);
    QMetaObject::invokeMethod(
        manager, [manager] { handOver(manager); }, Qt::QueuedConnection);
}

// Drops what `manager` still has under way: no reply of it speaks again, so
// no request waiting on one resumes.
void silence(QNetworkAccessManager *manager)
{
    for (QNetworkReply *reply : repliesOf(*manager))
        reply->disconnect();
}

}  // namespace

NetworkPool::Lease::Lease()
{
    Pool &p = pool();
    if (p.idle.empty()) {
        _manager = newManager();
    } else {
        _manager = p.idle.back();
        p.idle.pop_back();
    }
    p.lent.insert(_manager);
}

NetworkPool::Lease::~Lease()
{
    Pool &p = pool();
    // One the close left behind is not lent again either.
    const bool known = p.lent.remove(_manager);
    if (known && _fit && p.idle.size() < kIdleKept)
        p.idle.push_back(_manager);
    else
        retire(_manager);
}

QList<QNetworkReply *> NetworkPool::repliesUnderWay()
{
    const Pool &p = pool();
    QList<QNetworkReply *> replies;
    const auto add = [&replies](const QNetworkAccessManager *manager) {
        for (QNetworkReply *reply : repliesOf(*manager)) {
            if (reply->isRunning())
                replies.append(reply);
        }
    };
    for (const QNetworkAccessManager *manager : p.lent)
        add(manager);
    return replies;
}

void NetworkPool::closeKeptConnections()
{
    // An idle manager's request ended by itself: its thread ends at once.
    for (QNetworkAccessManager *manager : pool().idle)
        manager->clearConnectionCache();
}

void NetworkPool::close()
{
    Pool &p = pool();
    for (QNetworkAccessManager *manager : std::as_const(p.lent))
        silence(manager);
    for (QNetworkAccessManager *manager : std::as_const(p.retiring))
        silence(manager);
    for (QNetworkAccessManager *manager : p.idle)
        delete manager;
    p.reaper.finish();
    p.idle.clear();
    p.lent.clear();
    p.retiring.clear();
}
