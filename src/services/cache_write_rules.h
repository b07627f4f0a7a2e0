#pragma once

#include "services/cache_schema.h"

namespace CacheSchema {

// The columns a cache write treats apart from the plain conversions.
struct WriteRules {
    int wrapped = -1;  // a list column that may arrive as one value (contacts, person_ids)
    int systemUserId = -1;  // user_id that falls back to "system"
    int locallyUpdated = -1;
    // is_active that falls back to 1: a record without it (or with null) is
    // read as active (the records' isActive), so the cache keeps it as one.
    int isActive = -1;
};

WriteRules writeRulesFor(const Table &table);

}  // namespace CacheSchema
