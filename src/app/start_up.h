#pragma once

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

class AppStores;
class Preferences;
class QuillMossApp;

// The start-up steps in their fixed order: the window, then the restore of the
// signed-in state behind its guard, then the token refresh and the first sync.
// No step can stop it: failures are logged and the window always appears.
class StartUp {
public:
    explicit StartUp(Preferences &preferences);
    ~StartUp();

    QCoro::Task<void> run();

    AppStores *stores() const { return _stores.get(); }
    QuillMossApp *window() const { return _window.get(); }

    // Tests keep the window hidden.
    bool showWindow = true;

private:
    Preferences &_preferences;
    std::unique_ptr<AppStores> _stores;
    std::unique_ptr<QuillMossApp> _window;
};
