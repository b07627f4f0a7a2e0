#include "providers/app_stores.h"

#include "providers/ai_summary_provider.h"
#include "providers/auth_provider.h"
#include "providers/avatar_provider.h"
#include "providers/budget_provider.h"
#include "providers/onboarding_provider.h"
#include "providers/person_provider.h"
#include "providers/reminder_provider.h"
#include "providers/reminder_settings.h"
#include "providers/task_provider.h"
#include "providers/transaction_provider.h"
#include "providers/update_provider.h"
#include "services/app_services.h"

AppStores::AppStores(AppServices &services, Preferences &preferences, std::unique_ptr<AuthProvider> auth,
                     QObject *parent)
    : QObject(parent),
      _services(services),
      _preferences(preferences),
      _auth(std::move(auth)),
      _reminders(std::make_unique<ReminderProvider>(services.reminders()))
{}

AppStores::~AppStores() = default;

PersonProvider &AppStores::persons()
{
    if (!_persons)
        _persons = std::make_unique<PersonProvider>(_services.persons());
    return *_persons;
}

TaskProvider &AppStores::tasks()
{
    if (!_tasks) {
        _tasks = std::make_unique<TaskProvider>(_services.tasks());
        Q_EMIT taskStoreCreated(_tasks.get());
    }
    return *_tasks;
}

TransactionProvider &AppStores::transactions()
{
    if (!_transactions)
        _transactions = std::make_unique<TransactionProvider>(_services.transactions());
    return *_transactions;
}

BudgetProvider &AppStores::budgets()
{
    if (!_budgets)
        _budgets = std::make_unique<BudgetProvider>();
    return *_budgets;
}

OnboardingProvider &AppStores::onboarding()
{
    if (!_onboarding)
        _onboarding = std::make_unique<OnboardingProvider>(_preferences);
    return *_onboarding;
}

AiSummaryProvider &AppStores::summaries()
{
    if (!_summaries)
        _summaries = std::make_unique<AiSummaryProvider>();
    return *_summaries;
}

ReminderSettings &AppStores::reminderSettings()
{
    if (!_reminderSettings)
        _reminderSettings = std::make_unique<ReminderSettings>(_preferences);
    return *_reminderSettings;
}

UpdateProvider &AppStores::updates()
{
    if (!_updates)
        _updates = std::make_unique<UpdateProvider>();
    return *_updates;
}

AvatarProvider &AppStores::avatars()
{
    if (!_avatars)
        _avatars = std::make_unique<AvatarProvider>();
    return *_avatars;
}
