/*
 * Builds a QuillMossApp on its own AppStores from a test context, ready to use once the
 * constructor returns.
 */
#pragma once

#include "app/quillmoss_app.h"
#include "providers/app_stores.h"
#include "providers/auth_provider.h"
#include "services/app_services.h"

#include "support/test_context.h"

#include <memory>

namespace test {

// The application window over stores of its own, signed out, 800 × 600.
struct AppWindow {
    explicit AppWindow(TestContext &ctx)
    {
        auto auth = std::make_unique<AuthProvider>(*ctx.preferences);
        stores = std::make_unique<AppStores>(ctx.services(), *ctx.preferences, std::move(auth));
        app = std::make_unique<QuillMossApp>(*stores);
        app->resize(800, 600);
    }
    // Must stay declared before the window, which is built on it: members are destroyed in reverse
    // order, so the window goes first.
    std::unique_ptr<AppStores> stores;
    std::unique_ptr<QuillMossApp> app;
};

}  // namespace test
