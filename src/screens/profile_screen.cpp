/*
 * Shows the signed-in user's name above a sign-out button. The constructor builds the column once,
 * and each change signal from the auth provider runs rebuild(), which rewrites only the label.
 * Signing out runs as a detached task that may outlast the screen, so it looks for the navigator
 * only after checking that the screen still exists.
 */
#include "screens/profile_screen.h"

#include "app/navigator.h"
#include "providers/app_stores.h"
#include "providers/auth_provider.h"
#include "utils/detached_task.h"
#include "utils/json_value.h"
#include "widgets/theme/theme.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

ProfileScreen::ProfileScreen(AppStores &stores, QWidget *parent)
    : QWidget(parent), _stores(stores), _name(new QLabel(this))
{
    setObjectName(QStringLiteral("ProfileScreen"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(theme::metrics::space16, theme::metrics::space24, theme::metrics::space16,
                               theme::metrics::space16);
    _name->setObjectName(QStringLiteral("profileName"));
    _name->setFont(theme::font(theme::metrics::fontHeadline, QFont::DemiBold));
    column->addWidget(_name);
    column->addStretch(1);
    auto *signOut = new QPushButton(QStringLiteral("退出登录"), this);
    signOut->setObjectName(QStringLiteral("signOutButton"));
    theme::setButtonVariant(signOut, theme::ButtonVariant::Outlined);
    column->addWidget(signOut);
    connect(signOut, &QPushButton::clicked, this, &ProfileScreen::signOut);
    connect(&_stores.auth(), &AuthProvider::changed, this, &ProfileScreen::rebuild);
    // The signal covers later changes only, so the first name is filled in here.
    rebuild();
}

void ProfileScreen::rebuild()
{
    const auto &user = _stores.auth().user();
    QString name;
    if (user) {
        name = jStr(user->value(QStringLiteral("nickname")));
        // An empty nickname gives way to the username: "" and "li" show "li". With no user the
        // label is cleared.
        if (name.isEmpty())
            name = jStr(user->value(QStringLiteral("username")));
    }
    _name->setText(name);
}

void ProfileScreen::signOut()
{
    QPointer<ProfileScreen> self(this);
    // Captured apart from the screen, so the task need not go through it to reach the provider.
    AuthProvider *auth = &_stores.auth();
    startDetached(
        [self, auth]() -> QCoro::Task<void> {
            co_await auth->logout();
            if (!self)
                co_return;
            if (Navigator *navigator = Navigator::of(self))
                navigator->pushReplacementNamed(QStringLiteral("/login"));
        },
        QStringLiteral("ProfileScreen sign-out"));
}
