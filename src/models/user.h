#pragma once

#include "models/json_model.h"

#include <optional>

// The signed-in user as the server describes the account.
class User : public JsonModel {
public:
    using JsonModel::JsonModel;

    // None when absent or empty.
    std::optional<QString> id() const;
    QString username() const;
    // The display name; none when absent or empty.
    std::optional<QString> name() const;
    QString phone() const;
    // The stored avatar reference; "" when none.
    QString avatar() const;
    QString nickname() const;
    QString bio() const;
};
