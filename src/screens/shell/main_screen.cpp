/*
 * Hosts four tabs with one live page at a time, and swaps a side rail for a bottom bar by window
 * width. A tap passes the guide lock, then select() replaces the page and the stores reload in the
 * background. Changes in the onboarding provider can move the tab too, through _switchToTab(). The
 * first show queues the reminder poll and then the guide's auto-start. Coroutines that use the
 * widget after a wait check a QPointer first, because the shell can be destroyed meanwhile.
 */
#include "screens/shell/main_screen.h"

#include "screens/guide/onboarding_center_screen.h"
#include "screens/shell/shell_styles.h"
#include "screens/today/today_page.h"

#include "models/onboarding_scenarios.h"
#include "providers/app_stores.h"
#include "providers/auth_provider.h"
#include "providers/onboarding_provider.h"
#include "providers/person_provider.h"
#include "providers/reminder_provider.h"
#include "providers/reminder_settings.h"
#include "providers/task_provider.h"
#include "providers/transaction_provider.h"
#include "screens/me/me_page.h"
#include "screens/money/money_page.h"
#include "screens/money/transaction_screen.h"
#include "screens/people/people_page.h"
#include "screens/shell/navigation_bar.h"
#include "screens/shell/navigation_rail.h"
#include "utils/detached_task.h"
#include "widgets/theme/theme.h"
#include "widgets/toast_host.h"

#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const theme::MainScreenStyle &kSt = st::mainScreen;

QList<NavigationDestination> destinations()
{
    // The position in this list is the tab index that defaultPage() and both reload switches test:
    // 0 is today, 1 people, 2 money, 3 me. Reordering entries here means reordering those cases as
    // well.
    return {{QStringLiteral("今日"), icons::Icon::Today},
            {QStringLiteral("人脉"), icons::Icon::People},
            {QStringLiteral("记账"), icons::Icon::Wallet},
            {QStringLiteral("我"), icons::Icon::Person}};
}

}  // namespace

MainScreen::MainScreen(AppStores &stores, PageFactory pages, QWidget *parent)
    : QWidget(parent),
      _stores(stores),
      _pages(std::move(pages)),
      _rail(new NavigationRail(destinations(), this)),
      _divider(new QFrame(this)),
      _bar(new NavigationBar(destinations(), this)),
      _pageSlot(new QVBoxLayout)
{
    setObjectName(QStringLiteral("MainScreen"));

    _divider->setObjectName(QStringLiteral("railDivider"));
    _divider->setFixedWidth(theme::metrics::hairline);
    // The frame paints its Window colour only with auto-fill on; without it the palette set below
    // would not show.
    _divider->setAutoFillBackground(true);
    QPalette dividerPalette = _divider->palette();
    dividerPalette.setColor(QPalette::Window, palette::divider.color());
    _divider->setPalette(dividerPalette);

    _pageSlot->setContentsMargins(0, 0, 0, 0);
    auto *content = new QVBoxLayout;
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(0);
    content->addLayout(_pageSlot, 1);
    content->addWidget(_bar);
    // Messages stand above the bottom bar, so the tabs stay in reach while one shows.
    ToastHost::keepClear(_bar);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(_rail);
    row->addWidget(_divider);
    row->addLayout(content, 1);

    connect(_rail, &NavigationRail::destinationSelected, this, &MainScreen::onDestinationSelected);
    connect(_bar, &NavigationBar::destinationSelected, this, &MainScreen::onDestinationSelected);

    _onboarding = &_stores.onboarding();
    connect(_onboarding.data(), &OnboardingProvider::changed, this, &MainScreen::_onOnboardingChanged);

    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &MainScreen::onApplicationStateChanged);

    select(0);
    applyLayout();
}

MainScreen::~MainScreen()
{
    // The poll belongs to the shell's lifetime; the callback guards itself.
    _stores.reminders().stop();
}

QWidget *MainScreen::defaultPage(AppStores &stores, int tab)
{
    switch (tab) {
    case 0:
        return buildTodayPage(stores);
    case 1:
        return buildPeoplePage(stores);
    case 2:
        return buildMoneyPage(stores);
    default:
        return buildMePage(stores);
    }
}

bool MainScreen::usesRail() const
{
    // Measures the top-level window, not this widget. A width equal to railMinWidth already gets
    // the rail.
    return window()->width() >= railMinWidth;
}

void MainScreen::applyLayout()
{
    const bool wide = usesRail();
    _rail->setVisible(wide);
    _divider->setVisible(wide);
    _bar->setVisible(!wide);
    // The label size has its own threshold, separate from the rail's. A window exactly
    // barLabelNarrowBelow wide still gets the normal size.
    _bar->setLabelPixelSize(window()->width() >= kSt.barLabelNarrowBelow ? kSt.barLabel : kSt.barLabelNarrow);
}

void MainScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyLayout();
}

void MainScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // During construction window() may not yet be the final top-level, so the layout chosen there
    // can be wrong and is chosen again here.
    applyLayout();
    if (_started)
        return;
    // Set before the timer fires, so hiding and showing again cannot queue the startup work twice.
    _started = true;
    // After the first frame: the reminder poll, then the guide.
    QTimer::singleShot(0, this, [this] {
        _initReminderService();
        QPointer<MainScreen> self(this);
        startDetached(
            [self]() -> QCoro::Task<void> {
                if (self)
                    co_await self->_maybeAutoStartOnboarding();
            },
            QStringLiteral("MainScreen onboarding auto-start"));
    });
}

void MainScreen::select(int tab)
{
    _currentIndex = tab;
    _rail->setSelectedIndex(tab);
    _bar->setSelectedIndex(tab);
    buildPage();
}

void MainScreen::buildPage()
{
    // The previous page goes with its state: coming back builds it anew.
    if (_page) {
        _pageSlot->removeWidget(_page);
        // deleteLater() waits for the event loop, so the old page is hidden now. The delay also
        // lets a handler of that page still on the call stack finish.
        _page->hide();
        _page->deleteLater();
    }
    QWidget *page = nullptr;
    if (_pages)
        page = _pages(_currentIndex);
    // A factory that is missing, or that returns null for this tab, falls back to the built-in
    // page.
    if (!page)
        page = defaultPage(_stores, _currentIndex);
    page->setParent(this);
    _pageSlot->addWidget(page);
    // setParent() leaves a widget hidden, so the new page has to be shown explicitly.
    page->show();
    _page = page;
}

void MainScreen::onDestinationSelected(int tab)
{
    // While the guide is active its step decides: with the step on tab 1, a tap on tab 3 selects
    // tab 1. select() runs even when the tab is unchanged, which sets both navigation widgets back
    // to the real index and rebuilds the page.
    const int target = _guideLockedTab(tab);
    select(target);
    _reloadOnTabSwitch(target);
}

QCoro::Task<void> MainScreen::_reloadTab(int tab)
{
    if (!_stores.auth().isSignedIn())
        co_return;
    // The stores outlive the shell; nothing here touches the widget after a wait.
    AppStores &stores = _stores;
    try {
        switch (tab) {
        case 0:
            // These loads run in sequence, so an exception from the first skips the second as
            // well.
            co_await stores.tasks().loadTasks();
            co_await stores.transactions().loadTransactions();
            break;
        case 1:
            co_await stores.persons().loadPersons();
            break;
        case 2:
            co_await stores.transactions().loadTransactions();
            break;
        default:
            break;
        }
    } catch (...) {
        // The stores show their own offline and error state.
    }
}

void MainScreen::_reloadOnTabSwitch(int tab)
{
    if (!_stores.auth().isSignedIn())
        return;
    // The tasks capture the stores and not the shell, so they need no guard against its
    // destruction.
    AppStores *stores = &_stores;
    const QString context = QStringLiteral("MainScreen tab reload");
    switch (tab) {
    case 0:
        startDetached([stores]() { return stores->tasks().loadTasks(); }, context);
        startDetached([stores]() { return stores->transactions().loadTransactions(); }, context);
        break;
    case 1:
        startDetached([stores]() { return stores->persons().loadPersons(); }, context);
        break;
    case 2:
        startDetached([stores]() { return stores->transactions().loadTransactions(); }, context);
        break;
    default:
        break;
    }
}

void MainScreen::_switchToTab(int tab)
{
    // When the step is on the tab already open, the page stays and keeps its state; only the data
    // is reloaded.
    if (tab != _currentIndex)
        select(tab);
    QPointer<MainScreen> self(this);
    startDetached(
        [self, tab]() -> QCoro::Task<void> {
            if (self)
                co_await self->_reloadTab(tab);
        },
        QStringLiteral("MainScreen tab reload"));
}

int MainScreen::_guideLockedTab(int tab) const
{
    if (!_onboarding || !_onboarding->active())
        return tab;
    const auto step = _onboarding->currentStep();
    // An active guide without a current step locks nothing, and the tapped tab stands.
    return step ? step->tab : tab;
}

void MainScreen::_onOnboardingChanged()
{
    if (!_onboarding)
        return;
    const auto step = _onboarding->currentStep();
    if (!_onboarding->active() || !step) {
        // Forgetting the step lets the next guide move the tab even if it begins at the same
        // index: after a guide that ended on step 0, a new step 0 differs from -1.
        _lastGuideStep = -1;
        return;
    }
    // The provider can signal again within one step. Only a new step index goes further, so a
    // repeat does not pull the user back or reload.
    if (_onboarding->stepIndex() == _lastGuideStep)
        return;
    // Recorded before the switch, so a signal for the same step raised during it stops at the
    // check above.
    _lastGuideStep = _onboarding->stepIndex();
    _switchToTab(step->tab);
}

void MainScreen::_initReminderService()
{
    if (!_stores.auth().isSignedIn())
        return;
    QPointer<MainScreen> self(this);
    _stores.reminders().start([self](const QList<Task> &batch) {
        if (self)
            self->_showReminderDialog(batch);
    });
}

bool MainScreen::isAnniversary(const Task &reminder)
{
    return reminder.isAnniversary();
}

QString MainScreen::reminderText(const Task &task)
{
    // Only an absent title gets the fallback; a stored empty one is shown as it is.
    const QString title = task.storedTitle().value_or(QStringLiteral("任务提醒"));
    QString at = task.nextReminderAt();
    QString time;
    // Sixteen characters are needed to reach the end of "yyyy-MM-ddTHH:mm", where mid(11, 5) takes
    // "HH:mm". Shorter text leaves the time empty. With a zone, 01:30 UTC reads 09:30 on a clock
    // at UTC+8.
    if (at.size() >= 16) {
        // A time with a zone designator is an instant: show it on the local clock.
        const std::optional<QDateTime> parsed = task.nextReminder();
        if (parsed && parsed->timeSpec() != Qt::LocalTime) {
            time = parsed->toLocalTime().toString(QStringLiteral("HH:mm"));
        } else {
            const qsizetype t = at.indexOf(QLatin1Char('T'));
            if (t >= 0)
                at[t] = QLatin1Char(' ');
            time = at.mid(11, 5);
        }
    }
    QString text = QStringLiteral("⏰ ") + (isAnniversary(task) ? QStringLiteral("纪念日") : QStringLiteral("任务"))
        + QStringLiteral("提醒：") + title;
    // Without a time the text ends at the title, with no empty brackets.
    if (!time.isEmpty())
        text += QStringLiteral("（") + time + QStringLiteral("）");
    return text;
}

void MainScreen::_showReminderDialog(const QList<Task> &reminders)
{
    const ReminderSettings &settings = _stores.reminderSettings();
    const bool notifyTask = settings.showsTaskReminders();
    const bool notifyAnniversary = settings.showsAnniversaryReminders();
    ToastHost *host = ToastHost::of(this);
    for (const Task &reminder : reminders) {
        // Each kind obeys its own setting, so one batch may be shown in part: with anniversaries
        // off, its tasks still appear.
        if (!(isAnniversary(reminder) ? notifyAnniversary : notifyTask))
            continue;
        SnackBar bar;
        bar.message = reminderText(reminder);
        bar.durationMs = reminderMessageMs;
        bar.floating = true;
        host->show(bar);
    }
}

QCoro::Task<void> MainScreen::_maybeAutoStartOnboarding()
{
    // Read before the first wait, so that the check after the guide page closes can tell whether
    // the account has changed.
    const auto userId = _stores.auth().userId();
    if (!userId)
        co_return;
    QPointer<MainScreen> self(this);
    OnboardingProvider &progress = _stores.onboarding();
    const bool done = co_await progress.isDone();
    if (!self || done)
        co_return;
    const auto identity = co_await progress.identity();
    if (!self)
        co_return;
    if (!identity) {
        co_await OnboardingCenterScreen::open(this, _stores, true);
        // The progress is the signed-in user's: another user's guide is not this one's to start.
        if (!self || _stores.auth().userId() != userId)
            co_return;
        // Closed without a choice: the generic walk. A choice, or a module tour,
        // was started by the page itself.
        const auto chosen = co_await progress.identity();
        // self is tested first because _onboarding is a member of the widget it guards. A guide
        // already running is left alone.
        if (!self || chosen || !_onboarding || _onboarding->active())
            co_return;
        // Stored before the walk starts, so a later run that finds this identity resumes below and
        // does not open the guide page again.
        co_await progress.setIdentity(QStringLiteral("generic"));
        if (self && _onboarding)
            _onboarding->start(genericScenario());
        co_return;
    }
    // With an identity known, the guide page is skipped and the matching scenario starts at the
    // saved step.
    const int step = co_await progress.savedStep();
    if (!self || !_onboarding)
        co_return;
    _onboarding->start(scenarioFor(*identity), step);
}

void MainScreen::onApplicationStateChanged(Qt::ApplicationState state)
{
    // Only a return to the foreground refreshes the reminders; the inactive, hidden and suspended
    // states pass without effect.
    if (state != Qt::ApplicationActive || !_stores.auth().isSignedIn())
        return;
    ReminderProvider *reminders = &_stores.reminders();
    startDetached([reminders]() { return reminders->refresh(); }, QStringLiteral("MainScreen reminder refresh"));
}
