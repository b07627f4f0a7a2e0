#include "services/onboarding_service.h"
#include "services/preferences.h"

#include "support/async_test.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

TEST(OnboardingService, ProgressIsPerUserWithDefaults)
{
    QTemporaryDir dir;
    Preferences preferences(dir.filePath("preferences.json"));
    OnboardingService guide(preferences);

    EXPECT_FALSE(test::await(guide.isDone("7")));
    EXPECT_FALSE(test::await(guide.identity("7")).has_value());
    EXPECT_EQ(test::await(guide.step("7")), 0);

    test::await(guide.setIdentity("7", "family"));
    test::await(guide.setStep("7", 2));
    test::await(guide.setDone("7", true));
    EXPECT_EQ(test::await(guide.identity("7")), std::optional<QString>("family"));
    EXPECT_EQ(test::await(guide.step("7")), 2);
    EXPECT_TRUE(test::await(guide.isDone("7")));

    EXPECT_FALSE(test::await(guide.isDone("8")));
    EXPECT_FALSE(test::await(guide.identity("8")).has_value());
    EXPECT_EQ(test::await(guide.step("8")), 0);
    EXPECT_EQ(preferences.getInt("onboarding_step_7"), 2);
}
