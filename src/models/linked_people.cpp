/*
 * Joins both id fields; removeDuplicates keeps the first of equals, so [a, b] plus a stays [a, b].
 */
#include "models/linked_people.h"

#include "utils/json/json_value.h"

QStringList linkedPersonIds(const JsonModel &record)
{
    QStringList ids = jStrList(record.value("person_ids"));
    ids.append(jStr(record.value("person_id")));
    ids.removeIf([](const QString &id) { return id.isEmpty(); });
    ids.removeDuplicates();
    return ids;
}
