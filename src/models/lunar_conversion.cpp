/*
 * Wraps a JSON object reply as a model, refusing other values before construction, and reads its
 * date as text.
 */
#include "models/lunar_conversion.h"

#include "utils/json/json_value.h"

std::optional<LunarConversion> LunarConversion::fromReply(const QJsonValue &reply)
{
    if (!reply.isObject())
        return std::nullopt;
    return LunarConversion(reply.toObject());
}

QString LunarConversion::solarDate() const
{
    return jStr(value("solar_date"));
}
