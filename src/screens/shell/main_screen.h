#pragma once

#include "models/task.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class AppStores;
class NavigationBar;
class NavigationRail;
class OnboardingProvider;
class QFrame;
class QVBoxLayout;

// The four-tab shell after sign-in: a rail on wide windows, a bottom bar on
// narrow ones, and only the selected tab's page, built anew on every selection.
// It reloads a tab's data when the tab is chosen, follows the guide from tab to
// tab, and shows due reminders as messages while it exists.
class MainScreen : public QWidget {
    Q_OBJECT
public:
    using PageFactory = std::function<QWidget *(int tab)>;

    // `pages` builds the tab pages; where it is empty or returns null for a
    // tab, that tab gets defaultPage().
    explicit MainScreen(AppStores &stores, PageFactory pages = {}, QWidget *parent = nullptr);
    ~MainScreen() override;

    // The built-in page of a tab.
    static QWidget *defaultPage(AppStores &stores, int tab);

    // Windows at least this wide get the rail.
    static constexpr int railMinWidth = 768;
    static constexpr int reminderMessageMs = 8000;

    int currentIndex() const { return _currentIndex; }
    QWidget *currentPage() const { return _page; }
    NavigationRail *rail() const { return _rail; }
    NavigationBar *bar() const { return _bar; }
    bool usesRail() const;

    // The text of the in-app message for one due reminder.
    static QString reminderText(const Task &reminder);
    static bool isAnniversary(const Task &reminder);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private Q_SLOTS:
    void onApplicationStateChanged(Qt::ApplicationState state);

private:
    void applyLayout();
    void select(int tab);
    void buildPage();
    void onDestinationSelected(int tab);
    QCoro::Task<void> _reloadTab(int tab);
    void _reloadOnTabSwitch(int tab);
    void _switchToTab(int tab);
    int _guideLockedTab(int tab) const;
    void _onOnboardingChanged();
    void _initReminderService();
    void _showReminderDialog(const QList<Task> &reminders);
    QCoro::Task<void> _maybeAutoStartOnboarding();

    AppStores &_stores;
    const PageFactory _pages;
    int _currentIndex = 0;
    int _lastGuideStep = -1;
    bool _started = false;
    QPointer<OnboardingProvider> _onboarding;
    NavigationRail *_rail;
    QFrame *_divider;
    NavigationBar *_bar;
    QVBoxLayout *_pageSlot;
    QPointer<QWidget> _page;
};
