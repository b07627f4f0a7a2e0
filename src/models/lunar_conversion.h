#pragma once

#include "models/json_model.h"

#include <optional>

// The server's conversion of a lunar date to a solar day.
class LunarConversion : public JsonModel {
public:
    using JsonModel::JsonModel;

    // The conversion a reply holds; none for a reply that is not an object.
    static std::optional<LunarConversion> fromReply(const QJsonValue &reply);

    // The solar day as the reply writes it; "" when it names none.
    QString solarDate() const;
};
