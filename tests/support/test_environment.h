#pragma once

#include <QString>

// Points the per-user folders (data, config, cache, runtime) at a fresh temporary
// directory so a test process never touches the developer's own files.
// Call before the Qt application object is created.
void isolateUserFolders();

// The folder chosen by isolateUserFolders().
QString isolatedRoot();

// Aborts the process when a single test runs longer than this (a hung coroutine).
void startTestWatchdog(int seconds);
