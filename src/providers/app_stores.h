#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <memory>

class AiSummaryProvider;
class AppServices;
class AuthProvider;
class AvatarProvider;
class BudgetProvider;
class OnboardingProvider;
class PersonProvider;
class Preferences;
class RelationTypeStore;
class ReminderProvider;
class ReminderSettings;
class TaskProvider;
class TransactionProvider;
class UpdateProvider;

// The shared stores every screen reads, one each for the run, over the
// services and the preferences they are handed. The signed-in state is made
// by start-up; the others on their first lookup.
class AppStores : public QObject {
    Q_OBJECT
public:
    // `services` and `preferences` outlive the stores.
    AppStores(AppServices &services, Preferences &preferences, std::unique_ptr<AuthProvider> auth,
              QObject *parent = nullptr);
    ~AppStores() override;

    Preferences &preferences() const { return _preferences; }
    AuthProvider &auth() const { return *_auth; }
    PersonProvider &persons();
    TaskProvider &tasks();
    TransactionProvider &transactions();
    BudgetProvider &budgets();
    OnboardingProvider &onboarding();
    ReminderProvider &reminders() const { return *_reminders; }
    AiSummaryProvider &summaries();
    ReminderSettings &reminderSettings();
    UpdateProvider &updates();
    AvatarProvider &avatars();
    RelationTypeStore &relationTypes();

Q_SIGNALS:
    // A store was made (start-up wires the task store to the reminder services).
    void taskStoreCreated(TaskProvider *tasks);

private:
    // One user's data are never shown to another: the stores empty when the
    // signed-in user changes, and a deleted account's cached rows and guide
    // progress go.
    void _emptyStores();
    QCoro::Task<void> _removeDeletedUsersData(QString userId);

    AppServices &_services;
    Preferences &_preferences;
    std::unique_ptr<AuthProvider> _auth;
    std::unique_ptr<PersonProvider> _persons;
    std::unique_ptr<TaskProvider> _tasks;
    std::unique_ptr<TransactionProvider> _transactions;
    std::unique_ptr<BudgetProvider> _budgets;
    std::unique_ptr<OnboardingProvider> _onboarding;
    std::unique_ptr<ReminderProvider> _reminders;
    std::unique_ptr<AiSummaryProvider> _summaries;
    std::unique_ptr<ReminderSettings> _reminderSettings;
    std::unique_ptr<UpdateProvider> _updates;
    std::unique_ptr<AvatarProvider> _avatars;
    std::unique_ptr<RelationTypeStore> _relationTypes;
};
