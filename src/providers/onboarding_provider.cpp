#include "providers/onboarding_provider.h"

#include <algorithm>

OnboardingProvider::OnboardingProvider(QObject *parent) : QObject(parent) {}

std::optional<OnboardingStep> OnboardingProvider::currentStep() const
{
    if (!_scenario || _stepIndex < 0 || _stepIndex >= _scenario->steps.size())
        return std::nullopt;
    return _scenario->steps.at(_stepIndex);
}

void OnboardingProvider::start(const OnboardingScenario &scenario, int fromStep)
{
    _scenario = &scenario;
    const int last = std::max(0, int(scenario.steps.size()) - 1);
    _stepIndex = std::clamp(fromStep, 0, last);
    _active = true;
    _dontShowAgain = true;
    Q_EMIT changed();
}
