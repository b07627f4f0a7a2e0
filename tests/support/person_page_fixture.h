#pragma once

#include "platform/platform.h"
#include "providers/app_stores.h"
#include "providers/auth_provider.h"
#include "services/app_services.h"
#include "services/local_database.h"
#include "services/person_service.h"
#include "services/task_service.h"
#include "services/transaction_service.h"
#include "widgets/navigator.h"

#include "support/fake_clock.h"
#include "support/screen_fixture.h"
#include "support/settle.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QWidget>

#include <memory>

// A people page's world: the clock standing at 15 December 2026, 9:00, and,
// unless the test starts bare, user "u1" signed in with "tok" and a shown
// navigator 480 × 900 with a placeholder page under the one a test pushes.
class PersonPageFixture : public ScreenFixture {
protected:
    // A bare start leaves the sign-in and the navigator to the test: a page
    // seen signed out, or as the first page of its navigator.
    enum class Start { signedInAndShown, bare };

    explicit PersonPageFixture(Start start = Start::signedInAndShown)
        : ScreenFixture(QDateTime(QDate(2026, 12, 15), QTime(9, 0)))
    {
        if (start == Start::bare)
            return;
        signIn();
        showNavigator(480, 900);
    }

    LocalDatabase &db = ctx.database();
};
