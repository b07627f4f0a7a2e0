/*
 * Keeps the spotlight in step with the guide store. Each change signal first runs _onChanged(),
 * which enters a new step or resets the bookkeeping, and then rebuild(), which shows, updates or
 * dismisses the overlay. That order matters because rebuild() reads the completion flag that
 * _onChanged() settles. While a step is active, a timer compares the data stores' versions with
 * the baselines taken on entry. The overlay's buttons lead back through _next(), which advances
 * the store or finishes the guide.
 */
#include "screens/guide/onboarding_host.h"

#include "providers/app_stores.h"
#include "providers/auth_provider.h"
#include "providers/onboarding_provider.h"
#include "providers/person_provider.h"
#include "providers/task_provider.h"
#include "providers/transaction_provider.h"
#include "screens/guide/onboarding_overlay.h"
#include "utils/detached_task.h"
#include "widgets/navigator.h"

namespace {

// Writes run one after the other, after the guide has already moved on; a
// failing write is logged and the guide carries on as if it had succeeded.
QCoro::Task<void> saveStep(OnboardingProvider *guide, int step)
{
    co_await guide->setSavedStep(step);
}

// The writes are awaited in turn, so the saved step is reset to 0 only once setDone() has
// completed without throwing.
QCoro::Task<void> saveFinished(OnboardingProvider *guide, bool done)
{
    co_await guide->setDone(done);
    co_await guide->setSavedStep(0);
}

}  // namespace

OnboardingHost::OnboardingHost(AppStores &stores, Navigator *navigator, QWidget *parent)
    : QWidget(parent), _stores(stores), _navigator(navigator), _provider(stores.onboarding())
{
    setObjectName(QStringLiteral("onboardingHost"));
    // The host and its dimming let every click through; the spotlight's bubble
    // lives in the parent, above the host.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);

    _timer.setInterval(kCompletionCheckMs);
    connect(&_timer, &AppTimer::timeout, this, &OnboardingHost::checkCompletion);
    connect(&_provider, &OnboardingProvider::changed, this, [this] {
        _onChanged();
        rebuild();
    });
    // A guide already running when the window is built.
    _onChanged();
    rebuild();
}

OnboardingHost::~OnboardingHost()
{
    _timer.stop();
}

OnboardingStep OnboardingHost::effectiveStep(const OnboardingStep &step)
{
    if (step.kind != OnboardingStepKind::contactEntry)
        return step;
    // Works on a copy and replaces three fields; kind, check and the rest carry over. Completion
    // is judged on the store's own step, so this substitution affects the display alone.
    OnboardingStep shown = step;
    shown.targetId = QStringLiteral("person.add");
    shown.title = QStringLiteral("新增一个联系人");
    shown.body = QStringLiteral("点右下角「+」，填姓名与联系方式。");
    return shown;
}

void OnboardingHost::_onChanged()
{
    const std::optional<OnboardingStep> step = _provider.currentStep();
    if (!_provider.active() || !step) {
        _timer.stop();
        // -1 matches no step's index, so a guide started later is entered afresh even at index 0.
        _lastIndex = -1;
        _stepCompleted = false;
        return;
    }
    // Landing on the index already entered (another scenario, or the same one
    // again) keeps that entry's baselines, completion and timer.
    if (_provider.stepIndex() != _lastIndex) {
        _lastIndex = _provider.stepIndex();
        _stepCompleted = false;
        enterStep(*step);
    }
}

// Takes the baselines that checkCompletion() compares against, so data that existed before the
// step does not complete it. A step without a check counts as complete at once instead of waiting
// 800 ms for the first tick.
void OnboardingHost::enterStep(const OnboardingStep &step)
{
    _personBaseline = _stores.persons().dataVersion();
    _taskBaseline = _stores.tasks().dataVersion();
    _transactionBaseline = _stores.transactions().dataVersion();
    _stepCompleted = step.check == OnboardingCheck::none;
    _timer.start();
}

void OnboardingHost::checkCompletion()
{
    const std::optional<OnboardingStep> step = _provider.currentStep();
    if (!step || !_provider.active())
        return;
    // Worked out anew on each tick: with a person baseline of 7, a person step is incomplete at
    // version 7 and complete at 8.
    bool completed = false;
    switch (step->check) {
    case OnboardingCheck::none:
        completed = true;
        break;
    case OnboardingCheck::person:
        completed = _stores.persons().dataVersion() > _personBaseline;
        break;
    case OnboardingCheck::task:
        completed = _stores.tasks().dataVersion() > _taskBaseline;
        break;
    case OnboardingCheck::transaction:
        completed = _stores.transactions().dataVersion() > _transactionBaseline;
        break;
    }
    // Ticks that change nothing stop here and leave the overlay alone.
    if (completed != _stepCompleted) {
        _stepCompleted = completed;
        rebuild();
    }
}

void OnboardingHost::rebuild()
{
    const std::optional<OnboardingStep> step = _provider.currentStep();
    if (!_provider.active() || !step) {
        // The pointer is cleared straight after dismiss(), so the next active step builds a new
        // overlay instead of reusing the dismissed one.
        if (_overlay)
            _overlay->dismiss();
        _overlay = nullptr;
        return;
    }
    const OnboardingScenario *scenario = _provider.scenario();
    const int count = scenario ? int(scenario->steps.size()) : 0;
    OnboardingOverlayFields fields;
    fields.step = effectiveStep(*step);
    fields.scenarioTitle = scenario ? scenario->title : QString();
    fields.index = _provider.stepIndex();
    fields.count = count;
    fields.completed = _stepCompleted;
    // With 4 steps, index 3 is the last. Without a scenario the count is 0, and any index from -1
    // up counts as last.
    fields.isLast = _provider.stepIndex() >= count - 1;
    fields.dontShowAgain = _provider.dontShowAgain();
    fields.showDontShowAgain = scenario && !scenario->isModule;
    // One overlay serves successive steps. Its signals are connected here, at creation, because
    // connecting on every rebuild would make one press run _next() several times.
    if (!_overlay) {
        _overlay = new OnboardingOverlay(_navigator, this);
        _overlay->setGeometry(rect());
        connect(_overlay, &OnboardingOverlay::nextClicked, this, &OnboardingHost::_next);
        connect(_overlay, &OnboardingOverlay::skipClicked, this, &OnboardingHost::_skipStep);
        connect(_overlay, &OnboardingOverlay::dontShowAgainChanged, &_provider, &OnboardingProvider::setDontShowAgain);
        _overlay->show();
    }
    if (_overlay->fields() != fields)
        _overlay->setFields(fields);
}

void OnboardingHost::_next()
{
    const OnboardingScenario *scenario = _provider.scenario();
    if (!scenario)
        return;
    // The last index, or one beyond it, falls through to finish().
    if (_provider.stepIndex() < scenario->steps.size() - 1) {
        _provider.advance();
        // Kept for the signed-in user; without one nothing is kept.
        if (!scenario->isModule) {
            // The task captures the store and the index, not the host, so the write does not need
            // the host to stay alive. The index is read after advance(), so it is the step landed
            // on, not the one left.
            OnboardingProvider *guide = &_provider;
            const int step = _provider.stepIndex();
            startDetached([guide, step] { return saveStep(guide, step); }, QStringLiteral("onboarding step"));
        }
        return;
    }
    finish();
}

void OnboardingHost::_skipStep()
{
    // Skipping moves on exactly like the primary button, complete or not.
    _next();
}

void OnboardingHost::finish()
{
    const OnboardingScenario *scenario = _provider.scenario();
    const bool isModule = scenario ? scenario->isModule : false;
    // Read before stop(), which may reset the store's state. After stop() the scenario pointer is
    // tested for null but no longer followed.
    const bool dontShowAgain = _provider.dontShowAgain();
    _provider.stop();
    _timer.stop();
    // Finishing a module tour writes neither the done flag nor the saved step.
    if (scenario && !isModule) {
        OnboardingProvider *guide = &_provider;
        startDetached([guide, dontShowAgain] { return saveFinished(guide, dontShowAgain); },
                      QStringLiteral("onboarding finish"));
    }
    // The same reset as in _onChanged(), so the host ends up idle whether or not stop() signalled
    // a change.
    _lastIndex = -1;
    _stepCompleted = false;
    rebuild();
}

void OnboardingHost::resizeEvent(QResizeEvent *event)
{
    // The overlay is sized by hand, here and at creation, and would otherwise keep its old size
    // when the window changes.
    QWidget::resizeEvent(event);
    if (_overlay)
        _overlay->setGeometry(rect());
}
