/*
 * Turns the reply's "error" value into an optional text, whatever its JSON type.
 */
#include "models/feedback_reply.h"

#include "utils/json/json_value.h"

std::optional<QString> FeedbackReply::error() const
{
    const QJsonValue error = value("error");
    return error.isNull() ? std::nullopt : std::optional<QString>(jsonTextForm(error));
}
