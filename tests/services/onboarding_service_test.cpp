/*
 * Checks that onboarding progress is kept in Preferences under keys built from the user id of the
 * current Session, so that two users of one preferences file do not see each other's. A single
 * OnboardingService is used while sessions open and close in inner scopes, so it has to look up
 * the user at each call. With no user id, or an empty one, reads give the defaults and writes
 * store nothing.
 */
#include "services/onboarding_service.h"
#include "services/preferences.h"
#include "services/session.h"

#include "support/async_test.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

TEST(OnboardingService, ProgressIsThatOfTheSignedInUserWithDefaults)
{
    QTemporaryDir dir;
    Preferences preferences(dir.filePath("preferences.json"));
    OnboardingService guide(preferences);
    {
        const Session seven(QStringLiteral("tok"), QStringLiteral("7"));
        EXPECT_FALSE(test::await(guide.isDone()));
        EXPECT_FALSE(test::await(guide.identity()).has_value());
        EXPECT_EQ(test::await(guide.step()), 0);

        test::await(guide.setIdentity("family"));
        test::await(guide.setStep(2));
        test::await(guide.setDone(true));
        EXPECT_EQ(test::await(guide.identity()), std::optional<QString>("family"));
        EXPECT_EQ(test::await(guide.step()), 2);
        EXPECT_TRUE(test::await(guide.isDone()));
    }
    {
        const Session eight(QStringLiteral("tok"), QStringLiteral("8"));
        EXPECT_FALSE(test::await(guide.isDone()));
        EXPECT_FALSE(test::await(guide.identity()).has_value());
        EXPECT_EQ(test::await(guide.step()), 0);
    }
    EXPECT_EQ(preferences.getInt("onboarding_step_7"), 2);
}

TEST(OnboardingService, WithoutASignedInUserNothingIsReadOrKept)
{
    QTemporaryDir dir;
    Preferences preferences(dir.filePath("preferences.json"));
    OnboardingService guide(preferences);
    // Plant values under the keys an empty user id gives: a service that read them would answer
    // true and 3 below, not false and 0.
    preferences.setBool(OnboardingService::doneKey(QString()), true);
    preferences.setInt(OnboardingService::stepKey(QString()), 3);
    for (const std::optional<QString> &user : {std::optional<QString>(), std::optional<QString>(QString())}) {
        const Session nobody(std::nullopt, user);
        EXPECT_FALSE(test::await(guide.isDone()));
        EXPECT_EQ(test::await(guide.step()), 0);
        test::await(guide.setIdentity("family"));
        test::await(guide.setDone(false));
    }
    EXPECT_FALSE(preferences.contains(OnboardingService::identityKey(QString())));
    // Still the planted true, so setDone(false) wrote nothing.
    EXPECT_EQ(preferences.getBool(OnboardingService::doneKey(QString())), true);
}
