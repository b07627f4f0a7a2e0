#pragma once

#include "screens/shell/main_screen.h"
#include "services/preferences.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <memory>

class AppServices;
class AppStores;
class QuillMossApp;

// The start-up steps in their fixed order: the window, then the restore of the
// signed-in state behind its guard, then the token refresh and the first sync.
// No step can stop it: failures are logged and the window always appears.
class StartUp {
public:
    // The run's preferences live at `preferencesPath` and its cache at
    // `databasePath` (tests keep both in their own folder).
    StartUp(const QString &preferencesPath, QString databasePath);
    ~StartUp();

    QCoro::Task<void> run();

    AppServices *services() const { return _services.get(); }
    AppStores *stores() const { return _stores.get(); }
    QuillMossApp *window() const { return _window.get(); }
    Preferences &preferences() { return _preferences; }

    // Tests keep the window hidden.
    bool showWindow = true;
    // What the run does when the window system destroys its shown window without
    // a close (another client's destroy request): it ends, as a closed window
    // ends it, so that the next start is not taken for a second copy.
    std::function<void()> windowLost = [] { QCoreApplication::quit(); };
    // The shell's tab pages (see MainScreen); empty for the app's own.
    MainScreen::PageFactory pageFactory;
    // Where the run keeps its updates; empty for the per-user data folder (tests
    // give their own).
    QString updateFolder;

private:
    // The window goes first, then the stores, then the services and their
    // cache, and the preferences they all read last.
    Preferences _preferences;
    QString _databasePath;
    std::unique_ptr<AppServices> _services;
    std::unique_ptr<AppStores> _stores;
    std::unique_ptr<QuillMossApp> _window;
};
