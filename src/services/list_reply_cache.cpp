/*
 * Writes the records of a list reply to the local cache and reports how that went. write tells
 * three outcomes apart: stored, perhaps with some records refused; not a list the cache can keep;
 * or a failed write. Exceptions derived from std::exception end here as a warning and a verdict,
 * and logRefused can then sum up the refused records.
 */
#include "services/list_reply_cache.h"

#include "utils/json/exceptions.h"

#include <algorithm>

ListReplyCache ListReplyCache::write(LocalDatabase &cache, const QString &table, LocalDatabase::JsonRecords records,
                                     const QString &operation)
{
    ListReplyCache verdict;
    // `records` is this call's own copy, so the pointer to the local verdict does not reach the
    // caller's.
    records.refused = &verdict.refused;
    // A record the app can show is one the cache keeps: what it lacks reads the same empty.
    records.keepEmpty = true;
    try {
        cache.cacheJsonRecords(table, records);
        verdict.written = true;
    } catch (const FormatError &e) {
        qWarning().noquote() << QStringLiteral("%1: the reply is no list the cache can keep:").arg(operation)
                             << e.what();
        // Only this failure clears isList. Refusals noted before a throw are dropped in both
        // handlers, as they describe an unfinished write.
        verdict.isList = false;
        verdict.refused.clear();
    } catch (const std::exception &e) {
        qWarning().noquote() << QStringLiteral("%1 cache write error:").arg(operation) << e.what();
        verdict.refused.clear();
    }
    return verdict;
}

void ListReplyCache::logRefused(qsizetype total, const QString &operation) const
{
    // The first few say what was wrong; the count says how many.
    constexpr std::size_t named = 3;
    QStringList reasons;
    for (std::size_t i = 0; i < std::min(named, refused.size()); ++i)
        reasons.append(
            QStringLiteral("record %1 has no %2").arg(refused[i].position).arg(QLatin1StringView(refused[i].column)));
    // With 5 refused, three are named and this mark stands for the other two.
    if (refused.size() > named)
        reasons.append(QStringLiteral("…"));
    qWarning().noquote() << QStringLiteral("%1: %2 of %3 records not shown, the cache cannot keep them (%4)")
                                .arg(operation)
                                .arg(refused.size())
                                .arg(total)
                                .arg(reasons.join(QStringLiteral(", ")));
}
