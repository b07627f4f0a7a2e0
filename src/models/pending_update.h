#pragma once

#include <QJsonObject>
#include <QString>

// A downloaded installer waiting to be installed ("pending-update.json").
struct PendingUpdate {
    QString version;
    QString platform = QStringLiteral("windows");
    QString installPath;
    qint64 downloadedAt = 0;  // ms since the epoch, UTC

    QJsonObject toJson() const;
    // All four members are required with their types ("downloadedAt" a whole
    // number); anything else throws FormatError.
    static PendingUpdate fromJson(const QJsonValue &json);

    bool operator==(const PendingUpdate &) const = default;
};
