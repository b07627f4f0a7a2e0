#pragma once

#include <QString>

#ifndef QUILLMOSS_VERSION
#error "QUILLMOSS_VERSION comes from the CMake project version"
#endif

// The running release. The project version in CMake is the only place it is set.
inline const QString appVersion = QStringLiteral(QUILLMOSS_VERSION);
