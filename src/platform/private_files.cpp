/*
 * Creates files and folders with owner-only permissions from the start, and narrows those that
 * exist already.
 */
#include "platform/private_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace PrivateFiles {

bool makeFolder(const QString &path)
{
    const QString folder = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (!QFileInfo(folder).isDir()) {
        // Each missing level is created owner-only: no moment where it is open to others.
        const QString parent = QFileInfo(folder).path();
        // Recursion climbs to the nearest existing folder: with only /a present, /a/b/c makes /a/b
        // first. The root is its own parent, which ends the climb.
        if (parent != folder && !QFileInfo(parent).isDir() && !makeFolder(parent))
            return false;
        if (!QDir().mkdir(folder, ownerFolder) && !QFileInfo(folder).isDir())
            return false;
    }
    return restrictFolder(folder);
}

bool restrictFolder(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isDir())
        return !info.exists();
    return QFile::setPermissions(path, ownerFolder);
}

bool makeFile(const QString &path)
{
    QFile file(path);
    // NewOnly fails when another process creates the file first; the last exists() accepts that
    // file, and it is narrowed below.
    if (!file.exists() && !file.open(QIODevice::WriteOnly | QIODevice::NewOnly, ownerFile) && !file.exists())
        return false;
    file.close();
    return restrictFile(path);
}

bool restrictFile(const QString &path)
{
    if (!QFileInfo::exists(path))
        return true;
    return QFile::setPermissions(path, ownerFile);
}

}  // namespace PrivateFiles
