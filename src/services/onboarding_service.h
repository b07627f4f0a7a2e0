#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

class Preferences;

// The guide's per-user progress in the preference store. Holds no state:
// callers make one where they need it.
class OnboardingService {
public:
    explicit OnboardingService(Preferences &preferences);

    QCoro::Task<bool> isDone(QString userId);
    QCoro::Task<std::optional<QString>> identity(QString userId);
    QCoro::Task<int> step(QString userId);
    QCoro::Task<void> setIdentity(QString userId, QString identity);
    QCoro::Task<void> setStep(QString userId, int step);
    QCoro::Task<void> setDone(QString userId, bool done);

    static QString doneKey(const QString &userId) { return QStringLiteral("onboarding_done_") + userId; }
    static QString identityKey(const QString &userId) { return QStringLiteral("onboarding_identity_") + userId; }
    static QString stepKey(const QString &userId) { return QStringLiteral("onboarding_step_") + userId; }

private:
    Preferences &_preferences;
};
