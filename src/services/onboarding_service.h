#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

class Preferences;

// The guide's per-user progress in the preference store, kept for the
// signed-in session's user. Without one, reads give the defaults and writes
// keep nothing. Holds no state: callers make one where they need it.
class OnboardingService {
public:
    explicit OnboardingService(Preferences &preferences);

    QCoro::Task<bool> isDone();
    QCoro::Task<std::optional<QString>> identity();
    QCoro::Task<int> step();
    QCoro::Task<void> setIdentity(QString identity);
    QCoro::Task<void> setStep(int step);
    QCoro::Task<void> setDone(bool done);
    // Removes the progress of `userId` (an account that is gone); other users' stays.
    // A failed write reaches the caller.
    void forget(const QString &userId);

    static QString doneKey(const QString &userId) { return QStringLiteral("onboarding_done_") + userId; }
    static QString identityKey(const QString &userId) { return QStringLiteral("onboarding_identity_") + userId; }
    static QString stepKey(const QString &userId) { return QStringLiteral("onboarding_step_") + userId; }

private:
    Preferences &_preferences;
};
