#pragma once

#include "services/local_database.h"

#include <QString>

namespace test {

// As a sync push leaves the cache: no row of `table` waits for a push, so no
// saved row stands over the server's list any more.
inline void markPushed(LocalDatabase &cache, const QString &table)
{
    for (const QString &id : cache.getLocallyUpdatedIds(table))
        cache.clearRecordUpdated(table, id);
}

}  // namespace test
