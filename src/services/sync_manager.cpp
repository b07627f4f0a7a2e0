/*
 * Exchanges the local tables with the server: sync() registers the device, pulls each table page
 * by page, then pushes the rows flagged as changed here. It runs on request, and by itself when
 * the network or the server comes back, with _status letting one run through at a time. A pull
 * gathers a table's pages in a SyncPullBatch, writes them at the end and, if a paging limit
 * stopped it, keeps a cursor for the next sync. A push clears the flags of the rows it sent after
 * a reply without conflicts. Both copy the token and user id before their first await.
 */
#include "services/sync_manager.h"

#include "models/record_text.h"
#include "platform/platform.h"
#include "services/api_client.h"
#include "services/auth_service.h"
#include "services/http_client.h"
#include "services/local_database.h"
#include "services/server_reachability.h"
#include "services/session.h"
#include "services/stable_device_id.h"
#include "services/sync_pull_batch.h"
#include "services/sync_tables.h"
#include "utils/detached_task.h"
#include "utils/device_identity.h"
#include "utils/json/exceptions.h"
#include "utils/json/json_value.h"

#include <QDebug>
#include <QHash>
#include <QJsonArray>

#include <optional>

namespace {

// False, 0 and an empty text count as present; a field that is missing or null does not.
bool isPresent(const QJsonValue &value)
{
    return !value.isUndefined() && !value.isNull();
}

// A stored person_ids text as the list the server expects; text that is no JSON is
// taken as a single id.
QJsonValue decodePersonIds(const QString &text)
{
    try {
        return ApiClient::parseJson(text.toUtf8());
    } catch (const FormatError &) {
        // The text did not parse: an empty one becomes [], and p1 becomes ["p1"].
        return text.isEmpty() ? QJsonValue(QJsonArray()) : QJsonValue(QJsonArray{text});
    }
}

// Unlike person_ids, a text that does not parse has no fallback reading here, so it becomes JSON
// null.
QJsonValue decodeOrNull(const QString &text)
{
    try {
        return ApiClient::parseJson(text.toUtf8());
    } catch (const FormatError &) {
        return QJsonValue(QJsonValue::Null);
    }
}

// A whole number taken from the push reply; absent counts as 0.
std::optional<int> countField(const QJsonObject &reply, const QString &key)
{
    // A value that is there but is no number, null included, gives nullopt, which pushToCloud()
    // takes as a failed push. A fraction is cut off: 2.9 counts as 2.
    const QJsonValue value = reply.value(key);
    if (value.isUndefined())
        return 0;
    if (!value.isDouble())
        return std::nullopt;
    return static_cast<int>(value.toDouble());
}

}  // namespace

SyncManager::SyncManager(LocalDatabase &database, AuthService &auth) : _database(database), _auth(auth) {}

SyncManager::~SyncManager()
{
    // The connections' context objects are the connectivity and reachability objects, not this
    // manager, so Qt would not drop them with it, and their lambdas would call through a dangling
    // this.
    QObject::disconnect(_connectivityConnection);
    QObject::disconnect(_reachabilityConnection);
}

void SyncManager::init(Preferences &preferences)
{
    // Only the pointer is kept, so the preferences must outlive their use by later syncs.
    _preferences = &preferences;
    // Dropping the earlier connection lets init() run again without one event starting two syncs.
    QObject::disconnect(_connectivityConnection);
    Connectivity &connectivity = Platform::connectivity();
    _connectivityConnection =
        QObject::connect(&connectivity, &Connectivity::onlineChanged, &connectivity, [this](bool online) {
            if (online)
                _triggerAutoSync();
        });
    // The system may count as online all along while the server was down: the
    // server's own return pushes what was kept here meanwhile.
    QObject::disconnect(_reachabilityConnection);
    ServerReachability &server = ServerReachability::instance();
    _reachabilityConnection =
        QObject::connect(&server, &ServerReachability::cameBack, &server, [this] { _triggerAutoSync(); });
}

void SyncManager::resetForTesting()
{
    QObject::disconnect(_connectivityConnection);
    _connectivityConnection = {};
    QObject::disconnect(_reachabilityConnection);
    _reachabilityConnection = {};
    _preferences = nullptr;
    _status = SyncStatus::idle;
    pullLimits = defaultPullLimits;
}

// Starts a sync nobody waits for, from either of the signals connected in init(). If both fire
// close together, the second finds the status at syncing and returns at once.
void SyncManager::_triggerAutoSync()
{
    startDetached(
        [this]() -> QCoro::Task<void> {
            const SyncResult result = co_await sync();
            Q_UNUSED(result)
        },
        QStringLiteral("SyncManager auto sync"));
}

QCoro::Task<SyncResult> SyncManager::sync(Preferences *preferences)
{
    // The caller's preferences win over those from init(); with neither, the sync runs without
    // registering the device.
    Preferences *const devicePreferences = preferences ? preferences : _preferences;
    // A second call does not wait for the running sync but gets a default result. Nothing is
    // awaited between this test and the assignment below, so two calls on one thread cannot both
    // pass.
    if (_status == SyncStatus::syncing)
        co_return SyncResult{};
    _status = SyncStatus::syncing;
    SyncResult result;
    bool failed = false;
    try {
        if (!Platform::connectivity().isOnline()) {
            // The status has to go back before this early return, or each later sync would be
            // turned away as already running.
            _status = SyncStatus::idle;
            co_return result;
        }
        if (devicePreferences)
            co_await _registerDevice(*devicePreferences);
        // Rows flagged here survive the pull's cache write, so the push after it still finds them.
        // A time-out in the pull leaves through the catch below, and no push is tried.
        const SyncPullResult pulled = co_await pullFromCloud();
        result.pullCutShort = pulled.cutShort;
        const SyncPushResult pushed = co_await pushToCloud();
        failed = !pushed.success;
    } catch (...) {
        failed = true;
    }
    if (failed)
        _status = SyncStatus::error;
    _status = SyncStatus::idle;
    co_return result;
}

QCoro::Task<void> SyncManager::_registerDevice(Preferences &preferences)
{
    if (!Session::current().hasToken())
        co_return;
    // Registration is no condition for syncing: a standard exception is logged and goes no
    // further, so the pull and push still run.
    try {
        const QString deviceId = stableDeviceId(preferences);
        QString deviceName = getDeviceDisplayName();
        if (deviceName.isEmpty())
            deviceName = QStringLiteral("Web Browser");
        const auto reply = co_await _auth.registerDevice(deviceId, deviceName, requestTimeoutMs);
        Q_UNUSED(reply)
    } catch (const std::exception &e) {
        qWarning().noquote() << "Device registration failed:" << e.what();
    }
}

QCoro::Task<SyncPullResult> SyncManager::pullFromCloud()
{
    const Session &session = Session::current();
    // Signed out, there is nothing to ask for, which counts as success with 0 records.
    if (!session.hasToken())
        co_return SyncPullResult{true, 0};
    // The whole pull goes out under the session it started with.
    const QString token = *session.token();
    const std::optional<QString> userId = session.userId();
    SyncPullResult result;
    // One set of totals runs through all the tables, so pages and bytes spent on an early table
    // leave less for the later ones.
    PullTotals totals;
    for (const QString &table : SyncTables::tables()) {
        // The loop goes on instead of breaking so that each remaining table is named in cutShort.
        // The byte limit is tested between pages, so the last page fetched may carry the total
        // past it.
        if (totals.pages >= pullLimits.pagesPerSync || totals.bytes >= pullLimits.bytesPerSync) {
            qWarning().noquote()
                << QStringLiteral("Sync pull %1 not asked: the pull's paging limit is spent").arg(table);
            result.cutShort.append(table);
            continue;
        }
        try {
            const int pulled = co_await _pullTable(token, userId, table, totals, result.cutShort);
            result.pulled += pulled;
        } catch (const TimeoutError &) {
            throw;  // the server stalls: the other tables would wait just as long
        } catch (const std::exception &e) {
            // Another table's pull does not depend on this one, so the loop goes on to the next.
            qWarning().noquote() << QStringLiteral("Sync pull %1 error:").arg(table) << e.what();
        }
    }
    result.success = result.cutShort.isEmpty();
    co_return result;
}

// One table's pull, from where the last one stopped at a limit; the records written.
QCoro::Task<int> SyncManager::_pullTable(QString token, std::optional<QString> userId, QString table,
                                         PullTotals &totals, QStringList &cutShort)
{
    // Each page is set aside as it comes; the table takes them only at its end.
    SyncPullBatch batch(database(), table);
    std::optional<QString> cursor = _keptCursor(userId, table);
    // Noted before the fetch, which moves cursor forward and would hide whether a kept one was
    // there at the start.
    const bool resumed = cursor.has_value();
    // If this throws, the pages gathered so far are not written and the kept cursor stays as it
    // was. An end of failed, by contrast, still goes on to write the pages that came before it.
    const FetchEnd end = co_await _fetchAllFromCloud(token, batch, table, totals, cursor);
    const bool cut = end == FetchEnd::tableLimit || end == FetchEnd::pullLimit;
    if (cut)
        cutShort.append(table);
    // Written only now, with nothing awaited before it: a row flagged while the
    // pages came in is kept too, as the cache write keeps every flagged row.
    batch.write();
    // Only after the records are in: a cursor kept without them would pass them over.
    bool kept = false;
    // A cut stores the new cursor. A resumed pull that reached the last page removes the old one,
    // so the next sync begins at the first page. After a failed end the stored cursor is left
    // alone, and the next sync tries again from there.
    if (cut)
        kept = _keepCursor(userId, table, cursor);
    else if (end == FetchEnd::lastPage && resumed)
        _keepCursor(userId, table, std::nullopt);
    if (cut) {
        const QString limit = end == FetchEnd::tableLimit ? QStringLiteral("a table's") : QStringLiteral("the pull's");
        // Reading *cursor is sound here: kept is true only after a cut, and both limit ends come
        // after the cursor was set.
        const QString rest = kept ? QStringLiteral("the next sync goes on from \"%1\"").arg(*cursor)
                                  : QStringLiteral("the next sync starts again from its first page");
        qWarning().noquote() << QStringLiteral("Sync pull %1 stopped at %2 paging limit (pages: %3, bytes: %4); %5")
                                    .arg(table, limit)
                                    .arg(batch.pages())
                                    .arg(batch.bytes())
                                    .arg(rest);
    }
    co_return batch.size();
}

std::optional<QString> SyncManager::_keptCursor(const std::optional<QString> &userId, const QString &table)
{
    // Cursors are stored per user and table, so without a user id there is none to look up.
    if (!userId)
        return std::nullopt;
    try {
        return database().pullCursor(*userId, table);
    } catch (const DatabaseError &e) {
        // Losing the cursor costs only repeated pages, so a database error does not stop the
        // table's pull.
        qWarning().noquote() << QStringLiteral("Sync pull %1 starts from its first page:").arg(table) << e.what();
        return std::nullopt;
    }
}

// True when the cursor (or its absence) is kept.
bool SyncManager::_keepCursor(const std::optional<QString> &userId, const QString &table,
                              const std::optional<QString> &cursor)
{
    // An absent cursor passes this test, as it is the request to remove the stored one; an empty
    // text is refused, as it marks no place to go on from.
    if (!userId || (cursor && cursor->isEmpty()))
        return false;
    try {
        database().keepPullCursor(*userId, table, cursor);
        return true;
    } catch (const DatabaseError &e) {
        qWarning().noquote() << QStringLiteral("Sync pull %1 cursor not kept:").arg(table) << e.what();
        return false;
    }
}

QCoro::Task<SyncManager::FetchEnd> SyncManager::_fetchAllFromCloud(QString token, SyncPullBatch &batch, QString table,
                                                                   PullTotals &totals, std::optional<QString> &cursor)
{
    // Each round asks for one page, and the oldest stamp of that page becomes the "since" of the
    // next request. Without a kept cursor the first request has no "since" at all.
    for (;;) {
        QJsonObject body{{QStringLiteral("table_name"), table}, {QStringLiteral("limit"), pageLimit}};
        if (cursor)
            body.insert(QStringLiteral("since"), *cursor);
        const HttpRequest request{.method = "POST",
                                  .url = ApiClient::url(QStringLiteral("/sync/pull")),
                                  .headers = ApiClient::headersFor(token),
                                  .body = ApiClient::jsonBody(body),
                                  .timeoutMs = requestTimeoutMs,
                                  .maxBodyBytes = ReplyLimit::list};
        const HttpResponse response = co_await HttpClient::send(request);
        // Counted before the status is looked at, so refused replies use up the pull's limits too.
        ++totals.pages;
        totals.bytes += response.body.size();
        if (response.status == 401) {
            ApiClient::reportUnauthorized();
            co_return FetchEnd::failed;
        }
        if (response.status != 200)
            co_return FetchEnd::failed;
        const SyncPullBatch::Page page = batch.add(response.body);
        if (!page.hasRecords)
            break;
        // A stamp equal to the cursor just sent would ask for the same page again without end, so
        // it stops the loop even when the server says there is more.
        if (!page.hasMore || !page.oldestStamp || page.oldestStamp == cursor)
            break;
        // Moved on before the limits are tested, so that a cut hands back the place after this
        // page and not the one before it.
        cursor = page.oldestStamp;
        // Tested only when more pages are left: with a limit of 3, a third page that is the last
        // ends as lastPage, while one with more to come ends as tableLimit. If both limits are
        // reached together, the table's is the one reported.
        if (batch.pages() >= pullLimits.pagesPerTable || batch.bytes() >= pullLimits.bytesPerTable)
            co_return FetchEnd::tableLimit;
        if (totals.pages >= pullLimits.pagesPerSync || totals.bytes >= pullLimits.bytesPerSync)
            co_return FetchEnd::pullLimit;
    }
    co_return FetchEnd::lastPage;
}

// The user's flagged rows of every table, as push records, and the rows by table.
void SyncManager::_collectPending(const QString &userId, QJsonArray &records, QHash<QString, QList<QJsonObject>> &sent)
{
    for (const QString &table : SyncTables::tables()) {
        const QList<QJsonObject> rows = database().getPendingSync(userId, table);
        for (const QJsonObject &row : rows)
            records.append(_buildPushRecord(table, row));
        // The rows are kept as read, not as the push records built from them, because _clearSent()
        // compares them with fresh reads of the same table.
        if (!rows.isEmpty())
            sent.insert(table, rows);
    }
}

// Only rows exactly as they were sent lose their flag: one edited while the
// push was under way goes again with the next sync.
void SyncManager::_clearSent(const QString &userId, const QHash<QString, QList<QJsonObject>> &sent)
{
    for (auto it = sent.cbegin(); it != sent.cend(); ++it) {
        QHash<QString, QJsonObject> current;
        // Read again after the reply and keyed by id, so each sent row is compared with its
        // present state.
        for (const QJsonObject &row : database().getPendingSync(userId, it.key()))
            current.insert(jStr(row.value(QStringLiteral("id"))), row);
        for (const QJsonObject &row : it.value()) {
            const QString id = jStr(row.value(QStringLiteral("id")));
            const auto now = current.constFind(id);
            // The whole row is compared: one sent with the title "a" and changed to "b" meanwhile
            // differs and keeps its flag. A row no longer pending is passed over.
            if (now != current.cend() && *now == row)
                database().clearRecordUpdated(it.key(), id);
        }
    }
}

QCoro::Task<SyncPushResult> SyncManager::pushToCloud()
{
    const Session &session = Session::current();
    if (!session.hasToken())
        co_return SyncPushResult{true, 0};
    // The text of the user's id, numbers included ("7" for 7).
    const std::optional<QString> userId = session.userId();
    // Pending rows are looked up by user, so without an id there is nothing to push, and that is
    // no failure.
    if (!userId)
        co_return SyncPushResult{true, 0};
    // A copy, as the current session may change while the request is awaited; the session is not
    // read again after that.
    const QString token = *session.token();

    int pushed = 0;
    bool failed = false;
    try {
        QJsonArray records;
        QHash<QString, QList<QJsonObject>> sent;
        _collectPending(*userId, records, sent);
        // Without flagged rows no request is sent.
        if (records.isEmpty())
            co_return SyncPushResult{true, 0};

        const QJsonObject body{{QStringLiteral("records"), records}};
        const HttpResponse response =
            co_await HttpClient::send("POST", ApiClient::url(QStringLiteral("/sync/push")),
                                      ApiClient::headersFor(token), ApiClient::jsonBody(body), requestTimeoutMs);
        if (response.status == 401) {
            ApiClient::reportUnauthorized();
            co_return SyncPushResult{false, 0};
        }
        if (response.status != 200)
            co_return SyncPushResult{false, 0};
        const QJsonValue reply = ApiClient::parseJson(response.body);
        if (!reply.isObject())
            co_return SyncPushResult{false, 0};
        const std::optional<int> pushedCount = countField(reply.toObject(), QStringLiteral("pushed"));
        if (!pushedCount)
            co_return SyncPushResult{false, 0};
        pushed = *pushedCount;
        const std::optional<int> conflicts = countField(reply.toObject(), QStringLiteral("conflicts"));
        // The pushed count is already known, so it is returned even though the reply as a whole
        // counts as failed.
        if (!conflicts)
            co_return SyncPushResult{false, pushed};

        // Only the number of conflicts is read, not which rows they concern, so a single one
        // leaves the flags of all the sent rows, and they go again with the next sync.
        if (*conflicts == 0)
            _clearSent(*userId, sent);
    } catch (const std::exception &) {
        // Also reached when clearing the flags throws after a good reply; pushed then still holds
        // the server's count.
        failed = true;
    }
    co_return SyncPushResult{!failed, pushed};
}

QJsonObject SyncManager::_buildPushRecord(const QString &table, const QJsonObject &row)
{
    const QJsonObject r = normalizeEnumFields(row);
    const QJsonValue active = r.value(QStringLiteral("is_active"));
    // A row is sent as a delete when is_active is 0, false or the text "0"; if the field is
    // missing or null, the row goes as an update.
    const bool deleted = (active.isDouble() && active.toDouble() == 0) || (active.isBool() && !active.toBool())
        || (active.isString() && active.toString() == QLatin1String("0"));

    QJsonObject record{
        {QStringLiteral("table_name"), table},
        {QStringLiteral("id"), orNull(r.value(QStringLiteral("id")))},
        {QStringLiteral("operation"), deleted ? QStringLiteral("delete") : QStringLiteral("update")},
        {QStringLiteral("updated_at"), orNull(r.value(QStringLiteral("updated_at")))},
    };
    for (const QString &field : SyncTables::fieldsFor(table)) {
        const QJsonValue value = r.value(field);
        // Missing and null fields are left out of the record, so a field emptied to null here is
        // not sent as null.
        if (!isPresent(value))
            continue;
        // These two fields can be stored as JSON text and are sent decoded: the text [1,2] goes
        // out as a list, not as a quoted string. Values that are not text go through unchanged.
        if (field == QLatin1String("person_ids") && value.isString())
            record.insert(field, decodePersonIds(value.toString()));
        else if (field == QLatin1String("reminder") && value.isString())
            record.insert(field, decodeOrNull(value.toString()));
        else
            record.insert(field, value);
    }
    return record;
}
