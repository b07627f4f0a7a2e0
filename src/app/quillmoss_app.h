#pragma once

#include "screens/shell/main_screen.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class AppStores;
class LocalDatabase;
class Navigator;
class OnboardingHost;

// The application window: named routes ("/" sign-in, "/home" the shell behind the
// guard), every page framed by the layers that stand above it, the guide host
// above all pages, the update check after the first frame of the page the start
// settles on (the shell or the sign-in page, not the guard's spinner) and the
// refresh on return to the foreground.
class QuillMossApp : public QWidget {
    Q_OBJECT
public:
    // `pages` builds the shell's tab pages (see MainScreen); empty for the app's own.
    explicit QuillMossApp(AppStores &stores, MainScreen::PageFactory pages = {}, QWidget *parent = nullptr);

    Navigator *navigator() const { return _navigator; }
    OnboardingHost *onboardingHost() const { return _onboardingHost; }
    // The route the window opens with: "/home" (the guard) while the signed-in state
    // is being restored or when signed in, else "/".
    QString initialRoute() const;

    // Tells the user, once the window shows, of every broken cache file that
    // `database` set aside (those before this call too).
    void listenToCache(LocalDatabase &database);

    // Called after a sign-in and on return to the foreground (tests replace it).
    void setSyncStarter(std::function<void()> start) { _startSync = std::move(start); }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildRoute(const QString &name);
    QWidget *frame(QWidget *page);
    void onApplicationStateChanged(Qt::ApplicationState state);
    // A page the start can settle on (the shell, the sign-in page) was built.
    QWidget *settledOn(QWidget *page);
    // Once the window is shown and on a settled page: the update check after its first frame.
    void maybeCheckForUpdate();
    void checkForUpdate();
    // Tells the user that the cache file was broken and replaced, once the window shows.
    void tellCacheReplaced(const QString &text);

    AppStores &_stores;
    const MainScreen::PageFactory _pages;
    Navigator *_navigator;
    OnboardingHost *_onboardingHost;
    std::function<void()> _startSync;
    bool _shownOnce = false;
    // The prompt is opened over a page the user has seen painted, so its
    // picture of the window below is never an empty one.
    QPointer<QWidget> _settledPage;
    QPointer<QWidget> _awaitedPage;
    bool _updateChecked = false;
    std::optional<QString> _untoldCacheNotice;
    Qt::ApplicationState _lastState = Qt::ApplicationActive;
};
