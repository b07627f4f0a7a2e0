#include "services/onboarding_service.h"

#include "services/preferences.h"

OnboardingService::OnboardingService(Preferences &preferences) : _preferences(preferences) {}

QCoro::Task<bool> OnboardingService::isDone(QString userId)
{
    co_return _preferences.getBool(doneKey(userId)).value_or(false);
}

QCoro::Task<std::optional<QString>> OnboardingService::identity(QString userId)
{
    co_return _preferences.getString(identityKey(userId));
}

QCoro::Task<int> OnboardingService::step(QString userId)
{
    co_return int(_preferences.getInt(stepKey(userId)).value_or(0));
}

QCoro::Task<void> OnboardingService::setIdentity(QString userId, QString identity)
{
    _preferences.setString(identityKey(userId), identity);
    co_return;
}

QCoro::Task<void> OnboardingService::setStep(QString userId, int step)
{
    _preferences.setInt(stepKey(userId), step);
    co_return;
}

QCoro::Task<void> OnboardingService::setDone(QString userId, bool done)
{
    _preferences.setBool(doneKey(userId), done);
    co_return;
}
