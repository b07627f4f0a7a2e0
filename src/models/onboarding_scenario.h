#pragma once

#include "models/onboarding_step.h"

#include <QList>
#include <QString>

// An ordered guide walk; never empty.
struct OnboardingScenario {
    QString title;
    QList<OnboardingStep> steps;
    bool isModule = false;
};
