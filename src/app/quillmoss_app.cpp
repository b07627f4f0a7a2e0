/*
 * Builds the window's pages by route name and runs three things around them: the update check, the
 * notice about a replaced cache file, and the refresh on return to the foreground. Pages reach the
 * navigator through buildRoute() and frame(). settledOn() marks a login or shell page as one the
 * update check may wait for, and showEvent() releases whatever had to wait for the window. Later
 * steps are queued or detached, so they hold QPointers and test them before touching the window.
 */
#include "app/quillmoss_app.h"

#include "app/auth_guard.h"
#include "providers/app_stores.h"
#include "providers/auth_provider.h"
#include "providers/update_provider.h"
#include "screens/guide/onboarding_host.h"
#include "screens/me/login_screen.h"
#include "screens/shell/main_screen.h"
#include "screens/update/update_notice_dialog.h"
#include "screens/update/update_progress_banner.h"
#include "services/local_database.h"
#include "utils/detached_task.h"
#include "widgets/after_first_frame.h"
#include "widgets/keyboard_done_bar.h"
#include "widgets/layer_stack.h"
#include "widgets/navigator.h"
#include "widgets/notice_dialog.h"
#include "widgets/ui_error_view.h"

#include <QGuiApplication>
#include <QMetaObject>
#include <QPointer>
#include <QVBoxLayout>

#include <optional>
#include <utility>

namespace {

// Picks the ending by how much unsynced work was saved: an unreadable file loses it, a partial
// read names the count and warns about the rest, and a full read of 3 rows says that 3 were kept.
// A full read of 0 rows adds nothing.
QString cacheReplacedText(const LocalDatabase::SetAside &setAside)
{
    QString text = setAside.readable ? QStringLiteral("本地缓存文件已损坏，已另存为：\n%1\n\n")
                                     : QStringLiteral("本地缓存文件已损坏，无法读取，已另存为：\n%1\n\n");
    text = text.arg(setAside.brokenPath) + QStringLiteral("已新建本地缓存，数据会在下次同步时从服务器重新取回。");
    if (!setAside.readable)
        return text + QStringLiteral("其中尚未同步的修改无法取回。");
    if (!setAside.allFlaggedRead)
        return text
            + QStringLiteral("已保留能读出的 %1 条尚未同步的修改，其余可能无法取回。").arg(setAside.carriedRows);
    // arg() binds to this literal before the +, so a "%1" inside the file path already in text is
    // left alone.
    if (setAside.carriedRows > 0)
        return text + QStringLiteral("尚未同步的 %1 条修改已保留，会在同步时上传。").arg(setAside.carriedRows);
    return text;
}

}  // namespace

QuillMossApp::QuillMossApp(AppStores &stores, MainScreen::PageFactory pages, QWidget *parent)
    : QWidget(parent), _stores(stores), _pages(std::move(pages))
{
    setObjectName(QStringLiteral("QuillMossApp"));
    setWindowTitle(QStringLiteral("QuillMoss"));
    _navigator = new Navigator([this](const QString &name) { return buildRoute(name); },
                               [this](QWidget *page) { return frame(page); }, this);
    // One guide host for the window, above every page.
    auto *layers = new LayerStack(this);
    layers->addLayer(_navigator);
    _onboardingHost = new OnboardingHost(_stores, _navigator, layers);
    layers->addLayer(_onboardingHost);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(layers);
    _navigator->pushNamed(initialRoute());

    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &QuillMossApp::onApplicationStateChanged);
}

void QuillMossApp::listenToCache(LocalDatabase &database)
{
    // The cache is told of a broken file inside the call that opened it: the
    // notice waits for the event loop.
    QPointer<QuillMossApp> self(this);
    // The text is built inside the call, because setAside is only a reference; the queued call
    // carries the finished string and is dropped if the window is destroyed first.
    database.setSetAsideListener([self](const LocalDatabase::SetAside &setAside) {
        if (self)
            QMetaObject::invokeMethod(
                self.data(), [self, text = cacheReplacedText(setAside)] { self->tellCacheReplaced(text); },
                Qt::QueuedConnection);
    });
}

QString QuillMossApp::initialRoute() const
{
    // While the restore runs the guard holds the window with its spinner.
    const AuthProvider &auth = _stores.auth();
    return !auth.isInitialized() || auth.isSignedIn() ? QStringLiteral("/home") : QStringLiteral("/");
}

QWidget *QuillMossApp::buildRoute(const QString &name)
{
    // Covers the login page, and the shell when the user is already signed in, since AuthGuard's
    // constructor then calls the factory at once. A shell built by a later rebuild() throws
    // outside this try.
    try {
        if (name == QLatin1String("/"))
            return settledOn(new LoginScreen(_stores.auth(), [this] {
                // Read at sign-in, not at construction, because setSyncStarter() is called only
                // after the window exists.
                if (_startSync)
                    _startSync();
            }));
        // "/home" and every other name ("/login" after a sign-out) end at the guard.
        return new AuthGuard(_stores.auth(), [this] { return settledOn(new MainScreen(_stores, _pages)); });
    } catch (const std::exception &e) {
        return new UiErrorView(QString::fromUtf8(e.what()), QString());
    }
}

QWidget *QuillMossApp::frame(QWidget *page)
{
    auto *stack = new LayerStack;
    // A null page becomes an empty widget, so the update banner still has a layer beneath it.
    stack->addLayer(page ? page : new QWidget);
    stack->addTopBar(new UpdateProgressBanner(_stores.updates()));
    return new KeyboardDoneBar(stack);
}

void QuillMossApp::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (_shownOnce)
        return;
    // Set before the call below, which returns at once while this is false.
    _shownOnce = true;
    maybeCheckForUpdate();
    QPointer<QuillMossApp> self(this);
    // The exchange empties the member, so a later show does not repeat the notice.
    if (const std::optional<QString> text = std::exchange(_untoldCacheNotice, std::nullopt))
        QMetaObject::invokeMethod(
            this, [self, text = *text] { self->tellCacheReplaced(text); }, Qt::QueuedConnection);
}

void QuillMossApp::tellCacheReplaced(const QString &text)
{
    // Before the first show the text is parked even if a page is current; showEvent() then queues
    // this method again.
    QWidget *context = _shownOnce ? _navigator->currentWidget() : nullptr;
    if (!context) {
        _untoldCacheNotice = text;
        return;
    }
    startDetached(
        [context = QPointer<QWidget>(context), text]() -> QCoro::Task<void> {
            if (context)
                co_await showNotice(context, QStringLiteral("本地缓存已重建"), text);
        },
        QStringLiteral("cache notice"));
}

QWidget *QuillMossApp::settledOn(QWidget *page)
{
    // Once the check has started, no later page needs to be tracked.
    if (_updateChecked)
        return page;
    _settledPage = page;
    // Called while the page is made: it stands in the window once the caller has placed it.
    QMetaObject::invokeMethod(this, &QuillMossApp::maybeCheckForUpdate, Qt::QueuedConnection);
    return page;
}

// Runs from showEvent() and from settledOn(), and goes on only when both conditions hold,
// whichever came first. If the window shows over the spinner, _settledPage is null and this
// returns; the shell's queued call later passes. _awaitedPage stops a second wait on the same
// page, while a new page B after A differs from it and starts its own.
void QuillMossApp::maybeCheckForUpdate()
{
    // A page that goes before its first frame hands the wait on to the next one.
    if (!_shownOnce || !_settledPage || _updateChecked || _awaitedPage == _settledPage)
        return;
    _awaitedPage = _settledPage;
    QPointer<QuillMossApp> self(this);
    // Waits on two pages can be pending together; the first to fire sets _updateChecked and the
    // other returns.
    AfterFirstFrame::start(_settledPage, [self] {
        if (!self || self->_updateChecked)
            return;
        self->_updateChecked = true;
        self->checkForUpdate();
    });
}

void QuillMossApp::checkForUpdate()
{
    QPointer<QuillMossApp> self(this);
    UpdateProvider *updates = &_stores.updates();
    startDetached(
        [self, updates]() -> QCoro::Task<void> {
            try {
                const std::optional<UpdateInfo> info = co_await updates->check();
                // The window may have been destroyed during the await, so self is tested first. A
                // forced update opens the dialog even when hasUpdate() is false.
                if (!self || !info || !(info->hasUpdate() || info->isForced()))
                    co_return;
                // Looked up after the await, because the user may have moved to another page
                // meanwhile.
                QWidget *context = self->_navigator->currentWidget();
                if (!context)
                    co_return;
                co_await showUpdateDialog(context, *updates, *info, info->isForced());
            } catch (...) {
                // The update check never troubles the user.
            }
        },
        QStringLiteral("update check"));
}

void QuillMossApp::onApplicationStateChanged(Qt::ApplicationState state)
{
    // Only a change into the active state counts. _lastState starts as active, so a first report
    // of active does nothing, while inactive followed by active refreshes once.
    const bool resumed = state == Qt::ApplicationActive && _lastState != Qt::ApplicationActive;
    _lastState = state;
    if (!resumed)
        return;
    AuthProvider *auth = &_stores.auth();
    // Not awaited, so the sync below starts without waiting for the refresh to finish.
    startDetached([auth]() { return auth->refreshToken(); }, QStringLiteral("refreshToken"));
    if (_startSync)
        _startSync();
}
