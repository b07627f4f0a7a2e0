#pragma once

#include "models/onboarding_step.h"
#include "platform/app_timer.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class AppStores;
class Navigator;
class OnboardingOverlay;
class OnboardingProvider;

// Runs the guide over the whole window: follows the guide store, enters each
// step (the three store counters as they stand, then a check every 800 ms),
// shows the spotlight for it, and moves on, finishes and saves progress for the
// signed-in user when the spotlight's buttons are pressed. Stands above the
// navigator as one layer of the window, draws nothing and takes no input of its
// own: only the spotlight's bubble does (kept by the host's parent).
class OnboardingHost : public QWidget {
    Q_OBJECT
public:
    OnboardingHost(AppStores &stores, Navigator *navigator, QWidget *parent = nullptr);
    ~OnboardingHost() override;

    // The spotlight while a step is shown, else null.
    OnboardingOverlay *overlay() const { return _overlay; }
    int lastIndex() const { return _lastIndex; }
    bool stepCompleted() const { return _stepCompleted; }
    Navigator *navigator() const { return _navigator; }

    // What a step shows: a person-entry step is always shown with the same
    // target and texts; every other step as it stands.
    static OnboardingStep effectiveStep(const OnboardingStep &step);

    static constexpr int kCompletionCheckMs = 800;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void _onChanged();
    void enterStep(const OnboardingStep &step);
    void checkCompletion();
    void rebuild();
    void _next();
    void _skipStep();
    void finish();

    AppStores &_stores;
    QPointer<Navigator> _navigator;
    OnboardingProvider &_provider;
    OnboardingOverlay *_overlay = nullptr;
    int _lastIndex = -1;
    bool _stepCompleted = false;
    int _personBaseline = 0;
    int _taskBaseline = 0;
    int _transactionBaseline = 0;
    AppTimer _timer;
};
