/*
 * Checks the guide that walks a user through the steps of a scenario, and the lookups that pick a
 * scenario from an identity or a module name. start() takes a scenario and a first step, advance()
 * moves on until the steps run out, and stop() ends it early; after either end the scenario and
 * the index can still be read. The signals sent along the way are counted.
 */
#include "models/onboarding_scenarios.h"
#include "providers/onboarding_provider.h"
#include "services/preferences.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>

TEST(OnboardingProvider, StartClampsTheStepAndNotifies)
{
    const struct {
        // from is the step asked for and index the one taken: with the four steps of the generic
        // scenario, 9 comes down to 3 and -4 goes up to 0.
        int from;
        int index;
    } cases[] = {{0, 0}, {2, 2}, {3, 3}, {9, 3}, {-4, 0}};
    QTemporaryDir dir;
    Preferences preferences(dir.filePath(QStringLiteral("preferences.json")));
    for (const auto &c : cases) {
        // A guide of its own per case, so the checks before start() see one that was never
        // started.
        OnboardingProvider guide(preferences);
        EXPECT_FALSE(guide.active());
        EXPECT_FALSE(guide.currentStep().has_value());
        QSignalSpy spy(&guide, &OnboardingProvider::changed);
        guide.start(genericScenario(), c.from);
        EXPECT_EQ(spy.count(), 1);
        EXPECT_TRUE(guide.active());
        EXPECT_TRUE(guide.dontShowAgain());
        EXPECT_EQ(guide.stepIndex(), c.index) << c.from;
        EXPECT_EQ(guide.currentStep()->tab, genericScenario().steps.at(c.index).tab);
    }
}

TEST(OnboardingScenarios, IdentityPicksItsScenario)
{
    // Scenarios are compared by address, so a lookup has to hand out the one shared object and not
    // a copy. Matching is exact: Office with a capital falls back to the generic one.
    const struct {
        const char *identity;
        const OnboardingScenario *scenario;
    } cases[] = {{"business", &businessScenario()},   {"lawyer", &businessScenario()},
                 {"freelancer", &businessScenario()}, {"office", &officeScenario()},
                 {"family", &familyScenario()},       {"generic", &genericScenario()},
                 {"Office", &genericScenario()},      {"", &genericScenario()}};
    for (const auto &c : cases)
        EXPECT_EQ(&scenarioFor(QString::fromUtf8(c.identity)), c.scenario) << c.identity;
    for (const auto *s : {&businessScenario(), &officeScenario(), &familyScenario(), &genericScenario()}) {
        ASSERT_EQ(s->steps.size(), 4);
        EXPECT_EQ(s->steps.first().kind, OnboardingStepKind::contactEntry);
        EXPECT_EQ(s->steps.first().tab, 1);
    }
}

TEST(OnboardingProvider, AdvanceStopAndToggle)
{
    QTemporaryDir dir;
    Preferences preferences(dir.filePath(QStringLiteral("preferences.json")));
    OnboardingProvider guide(preferences);
    QSignalSpy spy(&guide, &OnboardingProvider::changed);
    guide.advance();  // nothing started: nobody hears of it
    guide.stop();
    EXPECT_EQ(spy.count(), 1);
    spy.clear();

    guide.start(taskModuleScenario());
    guide.setDontShowAgain(true);  // already on
    // The one signal is from start(); setting the value it already has sends none.
    EXPECT_EQ(spy.count(), 1);
    guide.setDontShowAgain(false);
    EXPECT_FALSE(guide.dontShowAgain());
    EXPECT_EQ(spy.count(), 2);

    guide.advance();
    guide.advance();
    EXPECT_EQ(guide.stepIndex(), 2);
    EXPECT_TRUE(guide.active());
    spy.clear();
    guide.advance();  // past the last step: ends, index stays
    EXPECT_EQ(spy.count(), 1);
    EXPECT_FALSE(guide.active());
    EXPECT_EQ(guide.stepIndex(), 2);
    EXPECT_EQ(guide.scenario(), &taskModuleScenario());

    guide.start(genericScenario(), 2);
    guide.stop();
    EXPECT_FALSE(guide.active());
    EXPECT_EQ(guide.stepIndex(), 2);
    EXPECT_EQ(guide.scenario(), &genericScenario());
}

TEST(OnboardingScenarios, ModulePicksItsTour)
{
    EXPECT_EQ(&moduleScenarioFor("transaction"), &transactionModuleScenario());
    EXPECT_EQ(&moduleScenarioFor("task"), &taskModuleScenario());
    // Whatever is not an exact match, Task with a capital included, gets the person tour.
    for (const char *other : {"person", "", "Task", "money"})
        EXPECT_EQ(&moduleScenarioFor(QString::fromUtf8(other)), &personModuleScenario()) << other;
    for (const auto *s : {&personModuleScenario(), &transactionModuleScenario(), &taskModuleScenario()}) {
        EXPECT_TRUE(s->isModule);
        EXPECT_EQ(s->steps.size(), 3);
    }
    EXPECT_FALSE(genericScenario().isModule);
    EXPECT_EQ(personModuleScenario().steps.at(1).targetId, "person.profile.money");
}
