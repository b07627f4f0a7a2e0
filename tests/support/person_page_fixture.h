#pragma once

#include "platform/platform.h"
#include "providers/app_stores.h"
#include "providers/auth_provider.h"
#include "providers/relation_type_store.h"
#include "services/app_services.h"
#include "services/local_database.h"
#include "services/person_service.h"
#include "services/task_service.h"
#include "services/transaction_service.h"
#include "widgets/navigator.h"

#include "support/fake_clock.h"
#include "support/settle.h"
#include "support/test_context.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <memory>

// A people page's world: the clock standing at 15 December 2026, 9:00, the
// relation types reset, the person, task and transaction services on a cache
// of their own, user "u1" signed in with "tok", and a shown navigator with a
// placeholder page under the one a test pushes. The clock and the relation
// types are set before the stores are made, which read them.
class PersonPageFixture : public testing::Test {
protected:
    PersonPageFixture()
    {
        RelationTypeStore::resetForTesting();
        auto owned = std::make_unique<FakeClock>(QDateTime(QDate(2026, 12, 15), QTime(9, 0)));
        clock = owned.get();
        Platform::setClock(std::move(owned));
        stores = std::make_unique<AppStores>(ctx.services(), *ctx.preferences,
                                             ctx.signedIn(QStringLiteral("u1"), QStringLiteral("tok")));
        nav = new Navigator([](const QString &) { return new QWidget; });
        nav->push(new QWidget);
        nav->resize(480, 900);
        nav->show();
    }
    ~PersonPageFixture() override
    {
        delete nav;
        EXPECT_TRUE(test::settle());
        Platform::setClock(nullptr);
        RelationTypeStore::resetForTesting();
    }

    TestContext ctx;
    LocalDatabase &db = ctx.database();
    FakeClock *clock = nullptr;
    std::unique_ptr<AppStores> stores;
    Navigator *nav = nullptr;
};
