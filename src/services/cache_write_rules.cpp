/*
 * Resolves, from a table's name and columns, the positions a cache write treats specially; those
 * that do not apply stay -1.
 */
#include "services/cache_write_rules.h"

namespace CacheSchema {

WriteRules writeRulesFor(const Table &table)
{
    WriteRules rules;
    rules.locallyUpdated = table.indexOf(u"locally_updated");
    rules.isActive = table.indexOf(u"is_active");
    const QLatin1String name(table.name);
    if (name == QLatin1String("persons")) {
        rules.wrapped = table.indexOf(u"contacts");
    } else if (name == QLatin1String("transactions") || name == QLatin1String("tasks")) {
        rules.wrapped = table.indexOf(u"person_ids");
    } else if (name == QLatin1String("transaction_categories")) {
        // The other data tables have a user_id too, but leave this at -1.
        rules.systemUserId = table.indexOf(u"user_id");
    }
    return rules;
}

}  // namespace CacheSchema
