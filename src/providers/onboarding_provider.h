#pragma once

#include "models/onboarding_scenario.h"
#include "services/onboarding_service.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <optional>

class Preferences;

// The running guide: which scenario, which step, whether it runs. Emits
// changed() on every change; the tab shell and the guide host follow it.
// Each user's progress (done, identity, step) is kept in the preferences.
class OnboardingProvider : public QObject {
    Q_OBJECT
public:
    explicit OnboardingProvider(Preferences &preferences, QObject *parent = nullptr);

    // The scenario last started; a stop keeps it.
    const OnboardingScenario *scenario() const { return _scenario; }
    int stepIndex() const { return _stepIndex; }
    bool active() const { return _active; }
    bool dontShowAgain() const { return _dontShowAgain; }
    // The step at stepIndex() when it lies within the scenario's steps.
    std::optional<OnboardingStep> currentStep() const;

    // `scenario` must outlive the provider (the scenario tables are static).
    void start(const OnboardingScenario &scenario, int fromStep = 0);
    // The next step, or the end after the last one. Without a scenario nothing happens.
    void advance();
    // Ends the scenario; it and its index are kept.
    void stop();
    void setDontShowAgain(bool value);

    // The signed-in user's stored progress; these never notify.
    QCoro::Task<bool> isDone() { return _progress.isDone(); }
    QCoro::Task<std::optional<QString>> identity() { return _progress.identity(); }
    QCoro::Task<int> savedStep() { return _progress.step(); }
    QCoro::Task<void> setIdentity(QString identity) { return _progress.setIdentity(std::move(identity)); }
    QCoro::Task<void> setSavedStep(int step) { return _progress.setStep(step); }
    QCoro::Task<void> setDone(bool done) { return _progress.setDone(done); }

Q_SIGNALS:
    void changed();

private:
    OnboardingService _progress;
    const OnboardingScenario *_scenario = nullptr;
    int _stepIndex = 0;
    bool _active = false;
    bool _dontShowAgain = true;
};
