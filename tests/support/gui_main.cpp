#include "support/test_environment.h"

#include <gtest/gtest.h>

#include "app/quillmoss_application.h"

int main(int argc, char **argv)
{
    // Test discovery runs this binary without the test environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    isolateUserFolders();
    testing::InitGoogleTest(&argc, argv);
    QuillMossApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("QuillMossTests"));
    startTestWatchdog(qEnvironmentVariableIsSet("QUILLMOSS_SLOW_TIMERS") ? 300 : 60);
    return RUN_ALL_TESTS();
}
