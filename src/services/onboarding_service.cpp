/*
 * Keeps three values of the guide's progress in the preference store, each under a key that ends
 * in the user id. Reads and writes ask the session for its user on each call, so a change of user
 * switches the progress at once. They await nothing themselves.
 */
#include "services/onboarding_service.h"

#include "services/preferences.h"
#include "services/session.h"

namespace {

// The signed-in user whose progress is read or kept; none without one.
std::optional<QString> signedInUser()
{
    // An empty id counts as no user; its keys would be the bare prefixes, shared by whoever has no
    // id.
    const std::optional<QString> &user = Session::current().userId();
    if (!user || user->isEmpty())
        return std::nullopt;
    return user;
}

}  // namespace

OnboardingService::OnboardingService(Preferences &preferences) : _preferences(preferences) {}

QCoro::Task<bool> OnboardingService::isDone()
{
    const std::optional<QString> user = signedInUser();
    // Both no user and a value never stored read as not done.
    co_return user &&_preferences.getBool(doneKey(*user)).value_or(false);
}

QCoro::Task<std::optional<QString>> OnboardingService::identity()
{
    const std::optional<QString> user = signedInUser();
    co_return user ? _preferences.getString(identityKey(*user)) : std::nullopt;
}

QCoro::Task<int> OnboardingService::step()
{
    const std::optional<QString> user = signedInUser();
    co_return user ? int(_preferences.getInt(stepKey(*user)).value_or(0)) : 0;
}

QCoro::Task<void> OnboardingService::setIdentity(QString identity)
{
    if (const std::optional<QString> user = signedInUser())
        _preferences.setString(identityKey(*user), identity);
    co_return;
}

QCoro::Task<void> OnboardingService::setStep(int step)
{
    if (const std::optional<QString> user = signedInUser())
        _preferences.setInt(stepKey(*user), step);
    co_return;
}

QCoro::Task<void> OnboardingService::setDone(bool done)
{
    if (const std::optional<QString> user = signedInUser())
        _preferences.setBool(doneKey(*user), done);
    co_return;
}

void OnboardingService::forget(const QString &userId)
{
    // The id comes from the caller and not from the session, so this also works once that user is
    // signed out.
    for (const QString &key : {doneKey(userId), identityKey(userId), stepKey(userId)})
        _preferences.remove(key);
}
