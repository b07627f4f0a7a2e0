#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

#include <optional>

// One choice of a TypeField.
struct TypeOption {
    QString value;  // stored when chosen
    QString label;  // shown
    QIcon icon;  // optional
    std::optional<QColor> color;  // optional icon colour
};
