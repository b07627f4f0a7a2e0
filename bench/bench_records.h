#pragma once

// The people and tasks the app-like benches hold, and their cache written as a
// sync pull writes it: pages of 500 records in the reply's own text, set aside
// as they come and taken into the table in one transaction.
#include "services/local_database.h"
#include "services/sync_pull_batch.h"

#include <QByteArray>
#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace bench {

inline const QString kBenchUser = QStringLiteral("u1");

// Server-like ids: random hex, so neither the list nor a hash sees them in order.
inline QString recordId(const char *prefix, int i)
{
    quint64 x = quint64(i) + 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    x ^= x >> 31;
    return QStringLiteral("%1-%2").arg(QLatin1String(prefix)).arg(x, 16, 16, QLatin1Char('0'));
}

inline QJsonObject benchPerson(int i)
{
    static const char *const relations[] = {"朋友", "客户", "同事", "", "家人", "合作伙伴"};
    QJsonObject r{{"id", recordId("person", i)},
                  {"name", QStringLiteral("联系人%1").arg(i)},
                  {"user_id", kBenchUser},
                  {"is_active", true},
                  {"my_relation_type", QString::fromUtf8(relations[i % 6])}};
    if (i % 3)
        r.insert("company", QStringLiteral("某某科技有限公司"));
    if (i % 4 == 0)
        r.insert("title", QStringLiteral("经理"));
    if (i % 5 == 0)
        r.insert("relation_count", i % 17);
    return r;
}

// Of `people` people: every other task has an end date around today, a third
// of them name one or two people, some a person nobody holds.
inline QJsonObject benchTask(int i, int people)
{
    static const char *const priorities[] = {"high", "medium", "low"};
    static const char *const statuses[] = {"pending", "pending", "in_progress", "completed"};
    QJsonObject t{{"id", recordId("task", i)},
                  {"user_id", kBenchUser},
                  {"title", QStringLiteral("任务 %1：整理季度报告并发给团队").arg(i)},
                  {"description", QStringLiteral("第 %1 项").arg(i)},
                  {"priority", priorities[i % 3]},
                  {"status", statuses[i % 4]},
                  {"is_all_day", i % 7 != 0},
                  {"is_recurring", i % 11 == 0},
                  {"is_active", 1}};
    const QDate today = QDate::currentDate();
    if (i % 2 == 0)
        t.insert("end_date", today.addDays(i % 60 - 30).toString(Qt::ISODate));
    else if (i % 9 == 1)
        t.insert("start_date", today.addDays(i % 20).toString(Qt::ISODate) + QStringLiteral("T09:00:00"));
    if (i % 7 == 0)
        t.insert("end_time", QStringLiteral("18:30"));
    const int known = std::max(1, people);
    if (i % 3 == 0)
        t.insert("person_ids",
                 QJsonArray{recordId("person", (i * 7) % known), recordId("person", (i * 13 + 5) % (known + 50))});
    else if (i % 3 == 1)
        t.insert("person_id", recordId("person", (i * 31) % known));
    return t;
}

// The records go in as the pull takes them: one reply text per page of 500.
template <typename Make>
void writeAsPull(LocalDatabase &db, const char *table, int count, Make make)
{
    constexpr int kPage = 500;
    SyncPullBatch batch(db, QString::fromLatin1(table));
    for (int first = 0; first < count; first += kPage) {
        QJsonArray records;
        for (int i = first; i < std::min(count, first + kPage); ++i)
            records.append(make(i));
        const bool more = first + kPage < count;
        batch.add(QJsonDocument(QJsonObject{{"records", records}, {"has_more", more}, {"table_name", table}})
                      .toJson(QJsonDocument::Compact));
    }
    batch.write();
    if (batch.size() != count) {
        std::fprintf(stderr, "bench: the pull kept %d of %d %s\n", batch.size(), count, table);
        std::exit(1);
    }
}

// `people` people and `tasks` tasks of the bench's user, written as a pull writes them.
inline void cacheAsPulled(LocalDatabase &db, int people, int tasks)
{
    writeAsPull(db, "persons", people, benchPerson);
    writeAsPull(db, "tasks", tasks, [people](int i) { return benchTask(i, people); });
}

}  // namespace bench
