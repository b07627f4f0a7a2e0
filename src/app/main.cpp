/*
 * Brings the process up in order: application object and names, translator, single-instance claim,
 * theme and server configuration, then the start-up coroutine and the event loop. The names come
 * before the claim because Qt derives the AppLocalDataLocation path from them.
 */
#include "app/app_theme.h"
#include "app/quillmoss_app.h"
#include "app/start_up.h"
#include "config/server_config.h"
#include "platform/single_instance.h"
#include "services/local_database.h"
#include "services/preferences.h"

#include "app/quillmoss_application.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QStandardPaths>
#include <QTranslator>

int main(int argc, char **argv)
{
    QuillMossApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("QuillMoss"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QUILLMOSS_VERSION));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("QuillMoss"));

    // Qt's own dialogs and context menus in Chinese.
    QTranslator qtTranslator;
    // installTranslator() takes no ownership, so the translator stays in this frame until exec()
    // returns.
    if (qtTranslator.load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qtTranslator);

    // A second start raises the running window: two copies would share one database.
    SingleInstance instance(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation));
    if (!instance.claim())
        return 0;

    applyAppTheme(app);
    ServerConfig::load();

    StartUp startUp(Preferences::defaultPath(), LocalDatabase::defaultPath());
    QObject::connect(&instance, &SingleInstance::raiseRequested, &app,
                     [&startUp] { QuillMossApplication::raise(startUp.window()); });
    // run() returns at its first unfinished co_await and the event loop carries the rest, so
    // startUp has to outlive exec().
    auto running = startUp.run();
    return app.exec();
}
