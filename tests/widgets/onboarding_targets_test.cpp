/*
 * Checks that an onboarding target id gives one stable, non-empty key, distinct from another id's,
 * and that an object tagged with an id is found from its root by that id, while an id that was not
 * tagged gives null.
 */
#include "widgets/onboarding_targets.h"

#include <gtest/gtest.h>

#include <QObject>

TEST(OnboardingTargets, OneKeyPerIdFoundAgainByIt)
{
    EXPECT_EQ(OnboardingTargets::keyFor(QStringLiteral("task.add")),
              OnboardingTargets::keyFor(QStringLiteral("task.add")));
    EXPECT_NE(OnboardingTargets::keyFor(QStringLiteral("task.add")),
              OnboardingTargets::keyFor(QStringLiteral("today.ai")));
    EXPECT_FALSE(OnboardingTargets::keyFor(QStringLiteral("person.import")).isEmpty());

    QObject root;
    auto *child = new QObject(&root);
    OnboardingTargets::tag(child, QStringLiteral("today.pomodoro"));
    EXPECT_EQ(OnboardingTargets::find(&root, QStringLiteral("today.pomodoro")), child);
    EXPECT_EQ(OnboardingTargets::find(&root, QStringLiteral("today.ai")), nullptr);
}
