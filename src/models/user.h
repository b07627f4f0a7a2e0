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

    // The avatar and nickname of `fetched` as they stand, a field it lacks
    // dropped here too: a new avatar is read back from the account, and the
    // rest of this copy stays as it was.
    void takeAvatarOf(const User &fetched);
};
