/*
 * Owns the stores the screens share and ties them to the signed-in state. Most are built on first
 * lookup through madeOnce(). When AuthProvider reports another user, _emptyStores() clears the
 * cached ones; when an account is deleted, AuthProvider calls the remover installed here to drop
 * that user's guide progress and database rows.
 */
#include "providers/app_stores.h"

#include "providers/ai_summary_provider.h"
#include "providers/auth_provider.h"
#include "providers/avatar_provider.h"
#include "providers/budget_provider.h"
#include "providers/onboarding_provider.h"
#include "providers/person_provider.h"
#include "providers/relation_type_store.h"
#include "providers/reminder_provider.h"
#include "providers/reminder_settings.h"
#include "providers/task_provider.h"
#include "providers/transaction_provider.h"
#include "providers/update_provider.h"
#include "services/app_services.h"
#include "services/local_database.h"
#include "services/onboarding_service.h"
#include "services/retry_while_locked.h"

#include <QDebug>
#include <QPointer>

#include <utility>

namespace {

// A store is made on its first lookup and kept.
template <typename Store, typename... Args>
Store &madeOnce(std::unique_ptr<Store> &slot, Args &&...args)
{
    // The arguments are evaluated at each lookup, but only the first one uses them.
    if (!slot)
        slot = std::make_unique<Store>(std::forward<Args>(args)...);
    return *slot;
}

}  // namespace

AppStores::AppStores(AppServices &services, Preferences &preferences, std::unique_ptr<AuthProvider> auth,
                     QObject *parent)
    : QObject(parent),
      _services(services),
      _preferences(preferences),
      _auth(std::move(auth)),
      _reminders(std::make_unique<ReminderProvider>(services.reminders()))
{
    // Connected before any other store exists, so no store can fill up and miss a change of user.
    connect(_auth.get(), &AuthProvider::signedInUserChanged, this, &AppStores::_emptyStores);
    _auth->setAccountDataRemover([this](QString userId) { return _removeDeletedUsersData(std::move(userId)); });
}

AppStores::~AppStores() = default;

// A store not made yet holds nothing, so it is skipped rather than built just to be cleared.
void AppStores::_emptyStores()
{
    if (_persons)
        _persons->clear();
    if (_tasks)
        _tasks->clear();
    if (_transactions)
        _transactions->clear();
}

QCoro::Task<void> AppStores::_removeDeletedUsersData(QString userId)
{
    // A failure here is only logged, so that the database rows are still removed.
    try {
        OnboardingService(_preferences).forget(userId);
    } catch (const std::exception &e) {
        qWarning().noquote() << "AppStores: the deleted account's guide progress stays:" << e.what();
    }
    // The first try runs now, before the deletion's caller goes on; a lock held
    // by another process is waited out on the timers, as long as the stores last.
    const QPointer<AppStores> self(this);
    // The services outlive the stores, so this pointer is good for as long as `self` is set; once
    // the stores are gone, a later try does nothing.
    LocalDatabase *database = &_services.database();
    const auto remove = [self, database, userId] {
        if (self)
            database->removeUserRows(userId);
    };
    co_await retryWhileLocked(remove);
}

PersonProvider &AppStores::persons()
{
    return madeOnce(_persons, _services.persons());
}

TaskProvider &AppStores::tasks()
{
    if (!_tasks) {
        // Written out instead of using madeOnce(), because the signal must go out only on
        // creation. The slot is filled before the signal, so a receiver that calls tasks() gets
        // this store.
        _tasks = std::make_unique<TaskProvider>(_services.tasks());
        Q_EMIT taskStoreCreated(_tasks.get());
    }
    return *_tasks;
}

TransactionProvider &AppStores::transactions()
{
    return madeOnce(_transactions, _services.transactions());
}

BudgetProvider &AppStores::budgets()
{
    return madeOnce(_budgets);
}

OnboardingProvider &AppStores::onboarding()
{
    return madeOnce(_onboarding, _preferences);
}

AiSummaryProvider &AppStores::summaries()
{
    return madeOnce(_summaries);
}

ReminderSettings &AppStores::reminderSettings()
{
    return madeOnce(_reminderSettings, _preferences);
}

UpdateProvider &AppStores::updates()
{
    return madeOnce(_updates, _services.downloads(), _services.updates());
}

AvatarProvider &AppStores::avatars()
{
    return madeOnce(_avatars, _services.avatarImages());
}

RelationTypeStore &AppStores::relationTypes()
{
    return madeOnce(_relationTypes, _preferences);
}
