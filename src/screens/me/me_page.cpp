/*
 * Builds the profile page and hands it two opener callbacks, so that page can start the edit and
 * password screens without including them.
 */
#include "screens/me/me_page.h"

#include "screens/me/change_password_screen.h"
#include "screens/me/edit_profile_screen.h"
#include "screens/me/profile_screen.h"
#include "utils/detached_task.h"

#include <QPointer>

QWidget *buildMePage(AppStores &stores)
{
    // Both callbacks keep this pointer, so the stores must outlive the page.
    AppStores *s = &stores;
    auto *page = new ProfileScreen(stores);
    page->setEditProfileOpener(
        [s](QWidget *context, User user) { return EditProfileScreen::open(context, *s, std::move(user)); });
    page->setChangePasswordOpener([s](QWidget *context) {
        startDetached(
            [context = QPointer<QWidget>(context), s]() -> QCoro::Task<void> {
                if (context)
                    co_await ChangePasswordScreen::open(context, *s);
            },
            QStringLiteral("ChangePasswordScreen"));
    });
    return page;
}
