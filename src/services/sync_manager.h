#pragma once

#include "services/sync_pull_batch.h"
#include "services/sync_result.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMetaObject>
#include <QString>
#include <QStringList>

#include <optional>

class AuthService;
class LocalDatabase;
class Preferences;

// Brings the local cache and the server together: pulls every sync table page by
// page from "/sync/pull" (never over rows with unpushed local changes), then pushes
// the signed-in user's flagged rows in one "/sync/push". The token and the user id
// come from the signed-in session. Nothing of a sync is shown to the user; at most
// one runs at a time.
class SyncManager {
public:
    // Device registration goes through `auth`.
    SyncManager(LocalDatabase &database, AuthService &auth);
    ~SyncManager();
    SyncManager(const SyncManager &) = delete;
    SyncManager &operator=(const SyncManager &) = delete;

    // Keeps the preferences (they hold this device's stable id) for syncs started
    // without them and syncs whenever the connection comes back: the system's
    // connection, or the server answering again after requests it did not
    // answer (ServerReachability). Calling it again re-subscribes to the
    // connectivity service in place now.
    void init(Preferences &preferences);

    // Never throws. Uses the stored preferences when none are given (without any,
    // the device is not registered); dropped while another sync runs; sends nothing
    // while offline or signed out.
    QCoro::Task<SyncResult> sync(Preferences *preferences = nullptr);
    QCoro::Task<SyncPullResult> pullFromCloud();
    QCoro::Task<SyncPushResult> pushToCloud();

    SyncStatus status() const { return _status; }

    // Forgets the preferences, the subscription and changed limits (tests).
    void resetForTesting();

    static constexpr int pageLimit = 500;
    // Paging ends even when the server always has more: a table's pull stops
    // after so many pages or reply bytes, the whole pull after so many in all.
    // Far above any real account: 200 pages are 100,000 records of one table.
    // The table takes its pages in one go at its end, which at the limit holds
    // the UI thread for about half a second. A table cut short keeps where it
    // stopped, per user, and the next sync goes on from there.
    struct PullLimits {
        int pagesPerTable;
        qint64 bytesPerTable;
        int pagesPerSync;
        qint64 bytesPerSync;
    };
    static constexpr PullLimits defaultPullLimits{200, qint64(128) << 20, 600, qint64(384) << 20};
    static inline PullLimits pullLimits = defaultPullLimits;  // tests page through fewer
    // Every request of a sync is abandoned after this long: a stalled one ends the
    // sync as failed, so the next trigger can start another.
    static inline int requestTimeoutMs = 30000;

private:
    LocalDatabase &database() const { return _database; }
    void _triggerAutoSync();
    QCoro::Task<void> _registerDevice(Preferences &preferences);
    // Replies read by one pull, over all its tables.
    struct PullTotals {
        int pages = 0;
        qint64 bytes = 0;
    };
    // failed: a status other than 200 ended the table's paging.
    enum class FetchEnd { lastPage, tableLimit, pullLimit, failed };
    // Starts at `cursor` (none: the first page); at a limit, leaves there the
    // "since" of the page it did not ask for.
    QCoro::Task<FetchEnd> _fetchAllFromCloud(QString token, SyncPullBatch &batch, QString table, PullTotals &totals,
                                             std::optional<QString> &cursor);
    QCoro::Task<int> _pullTable(QString token, std::optional<QString> userId, QString table, PullTotals &totals,
                                QStringList &cutShort);
    std::optional<QString> _keptCursor(const std::optional<QString> &userId, const QString &table);
    bool _keepCursor(const std::optional<QString> &userId, const QString &table, const std::optional<QString> &cursor);
    static QJsonObject _buildPushRecord(const QString &table, const QJsonObject &row);
    void _collectPending(const QString &userId, QJsonArray &records, QHash<QString, QList<QJsonObject>> &sent);
    void _clearSent(const QString &userId, const QHash<QString, QList<QJsonObject>> &sent);

    LocalDatabase &_database;
    AuthService &_auth;
    SyncStatus _status = SyncStatus::idle;
    Preferences *_preferences = nullptr;
    QMetaObject::Connection _connectivityConnection;
    QMetaObject::Connection _reachabilityConnection;
};
