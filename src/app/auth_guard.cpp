/*
 * Switches a stacked layout between a spinner and the guarded page whenever the auth provider
 * reports a change.
 */
#include "app/auth_guard.h"

#include "providers/auth_provider.h"
#include "widgets/navigator.h"
#include "widgets/state_pages.h"

#include <QPointer>
#include <QStackedLayout>
#include <QTimer>

AuthGuard::AuthGuard(AuthProvider &auth, PageFactory page, QWidget *parent)
    : QWidget(parent), _auth(auth), _factory(std::move(page)), _layout(new QStackedLayout(this))
{
    _spinnerPage = StatePages::spinner(this);
    _layout->addWidget(_spinnerPage);
    connect(&_auth, &AuthProvider::changed, this, &AuthGuard::rebuild);
    rebuild();
}

void AuthGuard::rebuild()
{
    if (_auth.isInitialized() && _auth.isSignedIn()) {
        // Built on the first signed-in pass and then only hidden or shown again; the factory runs
        // again only if the page was deleted.
        if (!_page) {
            _page = _factory();
            _layout->addWidget(_page);
        }
        _layout->setCurrentWidget(_page);
        return;
    }
    _layout->setCurrentWidget(_spinnerPage);
    if (!_auth.isInitialized() || _redirected)
        return;
    _redirected = true;
    QPointer<AuthGuard> self(this);
    // Deferred because the first rebuild() runs inside the constructor, before the caller can
    // place the guard under a navigator.
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        if (Navigator *nav = Navigator::of(self))
            nav->pushReplacementNamed(QStringLiteral("/"));
    });
}
