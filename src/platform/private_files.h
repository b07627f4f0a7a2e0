#pragma once

#include <QFileDevice>
#include <QString>

// Files and folders that only their owner may read: the cache and the
// preferences hold people, phone numbers and money. On systems without POSIX
// modes (Windows) the calls succeed and change nothing visible.
namespace PrivateFiles {

inline constexpr QFileDevice::Permissions ownerFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
inline constexpr QFileDevice::Permissions ownerFolder = ownerFile | QFileDevice::ExeOwner;

// Creates the folder and any missing parent with mode 0700 and narrows the
// folder itself to 0700 when it already existed. False when it cannot.
bool makeFolder(const QString &path);
// Narrows an existing folder to 0700; a missing one is left alone.
bool restrictFolder(const QString &path);
// Creates an empty file with mode 0600 when it is missing, else narrows it to 0600.
bool makeFile(const QString &path);
// Narrows an existing file to 0600; a missing one is left alone (true).
bool restrictFile(const QString &path);

}  // namespace PrivateFiles
