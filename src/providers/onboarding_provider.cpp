/*
 * Walks a scenario by step index and emits changed() after each move. start() sets the scenario
 * that advance() and currentStep() rely on; stop() and running past the end only lower the active
 * flag, so currentStep() still answers afterwards.
 */
#include "providers/onboarding_provider.h"

#include <algorithm>

OnboardingProvider::OnboardingProvider(Preferences &preferences, QObject *parent)
    : QObject(parent), _progress(preferences)
{}

std::optional<OnboardingStep> OnboardingProvider::currentStep() const
{
    if (!_scenario || _stepIndex < 0 || _stepIndex >= _scenario->steps.size())
        return std::nullopt;
    return _scenario->steps.at(_stepIndex);
}

void OnboardingProvider::start(const OnboardingScenario &scenario, int fromStep)
{
    _scenario = &scenario;
    // An empty scenario gives 0, which keeps the clamp's bounds in order; with 4 steps, a fromStep
    // of 9 lands on 3.
    const int last = std::max(0, int(scenario.steps.size()) - 1);
    _stepIndex = std::clamp(fromStep, 0, last);
    _active = true;
    _dontShowAgain = true;
    Q_EMIT changed();
}

void OnboardingProvider::advance()
{
    if (!_scenario)
        return;
    if (_stepIndex < int(_scenario->steps.size()) - 1)
        ++_stepIndex;
    else
        _active = false;
    Q_EMIT changed();
}

void OnboardingProvider::stop()
{
    _active = false;
    Q_EMIT changed();
}

void OnboardingProvider::setDontShowAgain(bool value)
{
    if (value == _dontShowAgain)
        return;
    _dontShowAgain = value;
    Q_EMIT changed();
}
