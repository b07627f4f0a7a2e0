/*
 * Answers three POST routes with a fixed sentence built from counts of the requesting user's tasks
 * and transactions. Each handler runs countsOf against the store, lets tally word the numbers and
 * passes the text to content; nothing is cached, so a reply reflects the records at that moment.
 * The month and year are only checked and printed: the counts cover the user's active records of
 * every period.
 */
#include "ai_api.h"

#include "dev_store.h"

using devapi::error;
using devapi::json;

namespace {

struct Counts {
    int tasks = 0;
    int completed = 0;
    int transactions = 0;
};

Counts countsOf(const DevStore &store, const QString &userId)
{
    // "is_active" is a JSON bool; a record without it counts as live.
    auto active = [](const QJsonObject &r) { return r.value(QStringLiteral("is_active")).toBool(true); };
    Counts c;
    for (const QJsonObject &t : store.records(userId, QStringLiteral("tasks"))) {
        if (!active(t))
            continue;
        ++c.tasks;
        // Case is ignored, so "Completed" counts too. Inactive tasks were skipped above, so
        // completed never exceeds tasks.
        if (t.value(QStringLiteral("status")).toString().toLower() == QLatin1String("completed"))
            ++c.completed;
    }
    for (const QJsonObject &t : store.records(userId, QStringLiteral("transactions"))) {
        if (active(t))
            ++c.transactions;
    }
    return c;
}

QString tally(const Counts &c)
{
    // Each arg call fills the lowest-numbered marker left, so the calls must stay in the order of
    // %1, %2 and %3.
    return QStringLiteral("共有 %1 个任务，其中已完成 %2 个；记账 %3 笔。")
        .arg(c.tasks)
        .arg(c.completed)
        .arg(c.transactions);
}

RestReply content(const QString &text)
{
    return json(200, QJsonObject{{QStringLiteral("content"), text}});
}

// A whole number within [low, high] from the query; false when absent or not one.
bool intQuery(const RestRequest &request, const QString &key, int low, int high, int &out)
{
    bool ok = false;
    const int value = request.queryValue(key).toInt(&ok);
    // toInt clears ok for text that is no number or overflows an int. out is written only on
    // success: month=13 leaves the caller's 0 in place.
    if (!ok || value < low || value > high)
        return false;
    out = value;
    return true;
}

}  // namespace

void AiApi::addRoutes(DevRouter &router, DevStore &store)
{
    // The handlers keep a reference to the store, so it must outlive the router.
    router.add("POST", "/ai/daily-summary", [&store](const DevContext &c) {
        return content(QStringLiteral("今日回顾：") + tally(countsOf(store, c.userId)));
    });
    router.add("POST", "/ai/monthly-analysis", [&store](const DevContext &c) {
        int month = 0;
        if (!intQuery(c.request, QStringLiteral("month"), 1, 12, month))
            return error(422, QStringLiteral("month 必须是 1 到 12 的整数"));
        return content(QStringLiteral("%1 月分析：").arg(month) + tally(countsOf(store, c.userId)));
    });
    router.add("POST", "/ai/yearly-report", [&store](const DevContext &c) {
        int year = 0;
        if (!intQuery(c.request, QStringLiteral("year"), 1, 9999, year))
            return error(422, QStringLiteral("year 必须是有效的年份"));
        return content(QStringLiteral("%1 年度报告：").arg(year) + tally(countsOf(store, c.userId)));
    });
}
