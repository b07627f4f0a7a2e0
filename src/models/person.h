#pragma once

#include "models/json_model.h"

#include <QDateTime>
#include <QJsonArray>

#include <optional>

class Person : public JsonModel {
public:
    using JsonModel::JsonModel;

    QString id() const;
    QString name() const;
    // The person's job title.
    QString title() const;
    QString company() const;
    // True unless the record says otherwise.
    bool isActive() const;
    // The stored list when "contacts" is a list, else an empty one.
    QJsonArray contacts() const;
    std::optional<QDateTime> createdAt() const;
    std::optional<QDateTime> lastContactDate() const;
    // The id of the person who made the introduction.
    std::optional<QString> introducedBy() const;
};
