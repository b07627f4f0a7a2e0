#pragma once

#include "models/onboarding_scenario.h"

#include <QString>

// The identity scenarios, each built once and shared for the process.
const OnboardingScenario &businessScenario();
const OnboardingScenario &officeScenario();
const OnboardingScenario &familyScenario();
const OnboardingScenario &genericScenario();

// The scenario of a stored identity; any unknown text gives the generic one.
const OnboardingScenario &scenarioFor(const QString &identity);

// The module tours: they store no progress.
const OnboardingScenario &personModuleScenario();
const OnboardingScenario &transactionModuleScenario();
const OnboardingScenario &taskModuleScenario();

// "transaction" and "task" give their tours; any other text the people tour.
const OnboardingScenario &moduleScenarioFor(const QString &moduleId);
