#pragma once

#include "screens/shell/main_screen.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <memory>

class AppServices;
class AppStores;
class Preferences;
class QuillMossApp;

// The start-up steps in their fixed order: the window, then the restore of the
// signed-in state behind its guard, then the token refresh and the first sync.
// No step can stop it: failures are logged and the window always appears.
class StartUp {
public:
    // The cache lives at `databasePath` (tests keep it in their own folder).
    StartUp(Preferences &preferences, QString databasePath);
    ~StartUp();

    QCoro::Task<void> run();

    AppServices *services() const { return _services.get(); }
    AppStores *stores() const { return _stores.get(); }
    QuillMossApp *window() const { return _window.get(); }

    // Tests keep the window hidden.
    bool showWindow = true;
    // The shell's tab pages (see MainScreen); empty for the app's own.
    MainScreen::PageFactory pageFactory;
    // Where the run keeps its updates; empty for the per-user data folder (tests
    // give their own).
    QString updateFolder;

private:
    Preferences &_preferences;
    QString _databasePath;
    // The window goes first, then the stores, then the services and their cache.
    std::unique_ptr<AppServices> _services;
    std::unique_ptr<AppStores> _stores;
    std::unique_ptr<QuillMossApp> _window;
};
