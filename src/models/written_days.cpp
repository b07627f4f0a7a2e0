/*
 * Looks a text up in the cache before parsing it; failures are stored as well, so an unreadable
 * text is not parsed twice.
 */
#include "models/written_days.h"

#include "utils/json/json_value.h"

#include <QDateTime>

std::optional<QDate> WrittenDays::dayOf(const QString &text)
{
    auto known = _days.constFind(text);
    if (known == _days.cend()) {
        const std::optional<QDateTime> date = parseIsoDateTime(text);
        known = _days.insert(text, date ? std::optional<QDate>(date->date()) : std::nullopt);
    }
    return *known;
}
