#pragma once

#include <QString>

// What must happen before a guide step counts as complete.
enum class OnboardingCheck { none, person, task, transaction };

enum class OnboardingStepKind { normal, contactEntry };

// One step of a guide scenario: a shell tab, the control to spotlight there
// ("" for none), its texts and its completion check.
struct OnboardingStep {
    QString targetId;
    int tab = 0;  // 0 Today, 1 People, 2 Money
    QString title;
    QString body;
    OnboardingCheck check = OnboardingCheck::none;
    OnboardingStepKind kind = OnboardingStepKind::normal;
};
