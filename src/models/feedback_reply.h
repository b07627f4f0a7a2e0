#pragma once

#include "models/json_model.h"

#include <QString>

#include <optional>

// The server's answer to a feedback submission: a status object whose
// "error", when it has one, says why the feedback was refused.
class FeedbackReply : public JsonModel {
public:
    using JsonModel::JsonModel;

    // None when the reply names no error (absent or null); any other value as
    // its text form, an empty text included.
    std::optional<QString> error() const;
};
