/*
 * Runs the tests under a QCoreApplication, after isolating the user folders and starting a
 * watchdog with a higher limit for slow runs.
 */
#include "support/test_environment.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

int main(int argc, char **argv)
{
    isolateUserFolders();
    // Takes GoogleTest's own flags out of argv before Qt reads it.
    testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("QuillMossTests"));
    startTestWatchdog(qEnvironmentVariableIsSet("QUILLMOSS_SLOW_TIMERS") ? 300 : 60);
    return RUN_ALL_TESTS();
}
