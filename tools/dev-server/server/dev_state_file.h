#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// The development server's state kept in one SQLite file, so trying the app
// survives a restart of the server. One row holds the whole state as JSON.
class DevStateFile {
public:
    explicit DevStateFile(QString path);

    const QString &path() const { return _path; }
    // The stored state; none for a new file. Throws DatabaseError when the file
    // cannot be opened or read.
    std::optional<QJsonObject> load() const;
    // Replaces the stored state in one transaction. Throws DatabaseError.
    void save(const QJsonObject &state) const;

private:
    QString _path;
};
