#include "sync_api.h"

#include "dev_store.h"
#include "json_object_text.h"

#include <QJsonArray>

#include <algorithm>

using devapi::error;
using devapi::json;
using devapi::readObject;
using devapi::text;

void SyncApi::addRoutes(DevRouter &router)
{
    router.add("POST", "/sync/pull", [this](const DevContext &c) { return pull(c); });
    router.add("POST", "/sync/push", [this](const DevContext &c) { return push(c); });
}

// Records come newest first. "since" is the oldest "updated_at" the client saw
// on its last page; the next page starts at that stamp (inclusive, so records
// sharing it are not lost; the client drops ids it has seen).
RestReply SyncApi::pull(const DevContext &c)
{
    QJsonObject body;
    if (!readObject(c.request, body))
        return error(400, QStringLiteral("请求内容格式错误"));
    const QString table = text(body, QStringLiteral("table_name"));
    if (!DevStore::isRecordTable(table))
        return error(400, QStringLiteral("未知的数据表：%1").arg(table));
    int limit = kDefaultLimit;
    if (body.contains(QStringLiteral("limit"))) {
        const QJsonValue v = body.value(QStringLiteral("limit"));
        if (!v.isDouble() || v.toDouble() < 1)
            return error(422, QStringLiteral("limit 必须是正整数"));
        limit = static_cast<int>(std::min<double>(v.toDouble(), kMaxLimit));
    }
    const QString since = text(body, QStringLiteral("since"));

    const DevStore::RecordPage page = _store.recordsByStamp(c.userId, table, since, limit);
    return RestReply::json(200,
                           JsonObjectText()
                               .insertJson(QStringLiteral("records"), JsonObjectText::arrayText(page.rows))
                               .insert(QStringLiteral("has_more"), page.hasMore)
                               .insert(QStringLiteral("table_name"), table)
                               .text());
}

// Last writer wins. A row whose id belongs to another user is not applied and
// counts as a conflict. A row the write check refuses refuses the whole push.
RestReply SyncApi::push(const DevContext &c)
{
    QJsonObject body;
    if (!readObject(c.request, body) || !body.value(QStringLiteral("records")).isArray())
        return error(400, QStringLiteral("请求内容格式错误"));
    const QJsonArray rows = body.value(QStringLiteral("records")).toArray();
    for (const QJsonValue &v : rows) {
        const QJsonObject row = v.toObject();
        if (!v.isObject() || !DevStore::isRecordTable(text(row, QStringLiteral("table_name")))
            || text(row, QStringLiteral("id")).isEmpty())
            return error(422, QStringLiteral("每条记录需要有效的 table_name 和 id"));
    }
    // Rows go into a copy, kept only when every row was taken, so each check
    // sees the rows before it and a refusal leaves nothing half applied.
    DevStore next = _store;
    int pushed = 0;
    int conflicts = 0;
    for (const QJsonValue &v : rows) {
        QJsonObject row = v.toObject();
        const QString table = text(row, QStringLiteral("table_name"));
        const QString id = text(row, QStringLiteral("id"));
        const bool remove = text(row, QStringLiteral("operation")) == QLatin1String("delete");
        row.remove(QStringLiteral("table_name"));
        row.remove(QStringLiteral("operation"));
        row.remove(QStringLiteral("reminder_notified_at"));
        const QJsonObject *existing = next.record(table, id);
        if (existing && existing->value(QStringLiteral("user_id")).toString() != c.userId) {
            ++conflicts;
            continue;
        }
        if (_check && !remove) {
            if (const QString refusal = _check(next, c.userId, table, existing ? id : QString(), row);
                !refusal.isEmpty())
                return error(422, refusal);
        }
        if (!existing)
            next.insertRecord(c.userId, table, row, id);
        else
            next.updateRecord(table, id, row);
        // Pulls carry deletions as inactive records.
        next.setRecordActive(table, id, !remove);
        ++pushed;
    }
    _store = std::move(next);
    return json(200, QJsonObject{{QStringLiteral("pushed"), pushed}, {QStringLiteral("conflicts"), conflicts}});
}
