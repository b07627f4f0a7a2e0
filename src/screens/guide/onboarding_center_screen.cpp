/*
 * Builds the guide's start page and turns a tap into a running scenario in the onboarding store.
 * An identity card goes through _startFull(), which stores the choice and then starts; the modules
 * card goes through _openModules(), which first waits for a second page's answer. Both end in
 * leave(), as do the back button and the optional later button. leave() and the destructor share
 * _closed, so closed() goes out once, and that signal is what open() waits for.
 */
#include "screens/guide/onboarding_center_screen.h"

#include "models/onboarding_scenarios.h"
#include "providers/app_stores.h"
#include "providers/auth_provider.h"
#include "providers/onboarding_provider.h"
#include "screens/guide/guide_styles.h"
#include "screens/guide/onboarding_card.h"
#include "screens/guide/onboarding_identity.h"
#include "screens/guide/onboarding_module_screen.h"
#include "utils/detached_task.h"
#include "utils/signal_or_destroyed.h"
#include "widgets/navigator.h"
#include "widgets/page_frame.h"
#include "widgets/page_frame_style.h"
#include "widgets/theme/style_roles.h"
#include "widgets/theme/theme.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const theme::OnboardingPagesStyle &kSt = st::onboardingPages;

}  // namespace

OnboardingCenterScreen::OnboardingCenterScreen(AppStores &stores, bool showLater, QWidget *parent)
    : QWidget(parent), _stores(stores), _showLater(showLater)
{
    setObjectName(QStringLiteral("onboardingCenterScreen"));
    auto *root = new QVBoxLayout(this);
    // Without zero margins the layout would add the style's default ones and inset the frame from
    // the page's edges.
    root->setContentsMargins(0, 0, 0, 0);
    auto *frame = new PageFrame(QStringLiteral("操作引导"), this, st::pageFramePlain);
    root->addWidget(frame);
    connect(frame, &PageFrame::backRequested, this, &OnboardingCenterScreen::leave);

    frame->addText(QStringLiteral("欢迎使用 QuillMoss"), kSt.welcome, kSt.welcomeLetterSpacing)
        ->setObjectName(QStringLiteral("welcomeTitle"));
    frame->addSpacing(kSt.welcomeGap);
    frame->addText(QStringLiteral("先选一个最贴近你的场景，\n我们用一段真实操作带你快速上手。"), kSt.intro)
        ->setObjectName(QStringLiteral("welcomeIntro"));
    frame->addSpacing(kSt.introGap);

    _addIdentities(frame);

    frame->addSpacing(kSt.sectionGap);
    frame->addText(QStringLiteral("分模块了解"), kSt.sectionLabel, kSt.sectionLabelLetterSpacing)
        ->setObjectName(QStringLiteral("modulesLabel"));
    frame->addSpacing(kSt.sectionLabelGap);
    auto *modules = new OnboardingCard(icons::Icon::GridView, QStringLiteral("人脉 · 记账 · 日程"),
                                       QStringLiteral("挑一个单独看，随时可重看"), false);
    modules->setObjectName(QStringLiteral("modulesEntry"));
    // The task holds a QPointer instead of this, so a body that runs after the page is gone finds
    // null and does nothing.
    const QPointer<OnboardingCenterScreen> guard(this);
    connect(modules, &OnboardingCard::clicked, this, [guard] {
        startDetached(
            [guard]() -> QCoro::Task<void> {
                if (guard)
                    co_await guard->_openModules();
            },
            QStringLiteral("OnboardingCenterScreen._openModules"));
    });
    frame->addWidget(modules);

    // This button closes the page just as back does: no identity is stored and no scenario starts.
    if (_showLater) {
        frame->addSpacing(kSt.laterGap);
        auto *later = new QPushButton(QStringLiteral("以后再说"));
        later->setObjectName(QStringLiteral("laterButton"));
        later->setCursor(Qt::PointingHandCursor);
        theme::setButtonVariant(later, theme::ButtonVariant::Text);
        theme::setRole(later, theme::Role::QuietTextButton);
        connect(later, &QPushButton::clicked, this, &OnboardingCenterScreen::leave);
        frame->addWidget(later, Qt::AlignHCenter);
    }
}

OnboardingCenterScreen::~OnboardingCenterScreen()
{
    // Reached with _closed still false when the page is destroyed without leave(), for instance
    // along with its parent. Listeners are still connected here, because QObject's own destructor
    // has not run yet.
    if (!_closed) {
        _closed = true;
        Q_EMIT closed();
    }
}

void OnboardingCenterScreen::leave()
{
    // A second call, such as back pressed after a choice has closed the page, must neither repeat
    // the signal nor pop again.
    if (_closed)
        return;
    _closed = true;
    // The signal first: an awaiter bound to this page must see it before the
    // navigator schedules the page's deletion.
    Q_EMIT closed();
    // pop() is not told which page to remove, so it is called only while this page is the current
    // one; otherwise another page would go.
    Navigator *nav = Navigator::of(this);
    if (nav && nav->currentPage() == this)
        nav->pop();
}

// One card per scenario; a click starts its full guide.
void OnboardingCenterScreen::_addIdentities(PageFrame *frame)
{
    const QPointer<OnboardingCenterScreen> guard(this);
    for (const OnboardingIdentity &identity : onboardingIdentities()) {
        auto *card = new OnboardingCard(identity.icon, identity.title, identity.subtitle, true);
        card->setObjectName(QStringLiteral("identity.") + identity.id);
        // The id is captured by value and copied again into the task, so neither depends on the
        // loop variable.
        connect(card, &OnboardingCard::clicked, this, [guard, id = identity.id] {
            startDetached(
                [guard, id]() -> QCoro::Task<void> {
                    if (guard)
                        co_await guard->_startFull(id);
                },
                QStringLiteral("OnboardingCenterScreen._startFull"));
        });
        frame->addWidget(card);
        // The gap follows the last card too, so cardGap and sectionGap both lie between it and the
        // modules label.
        frame->addSpacing(kSt.cardGap);
    }
}

// The identity is taken by value because the coroutine uses it again after its suspension, when a
// caller's string might be gone.
QCoro::Task<void> OnboardingCenterScreen::_startFull(QString identity)
{
    // Both locals are set before the wait, during which the page can be destroyed. Afterwards no
    // member may be touched until self has been checked.
    const QPointer<OnboardingCenterScreen> self(this);
    AppStores &stores = _stores;
    // Kept for the signed-in user, when there is one. A failing write is not
    // caught here: nothing starts and the page stays.
    co_await stores.onboarding().setIdentity(identity);
    if (!self)
        co_return;
    stores.onboarding().start(scenarioFor(identity), 0);
    leave();
}

QCoro::Task<void> OnboardingCenterScreen::_openModules()
{
    const QPointer<OnboardingCenterScreen> self(this);
    // Going back from the module page yields no id; the coroutine then returns without leave(),
    // and this page stays open for another choice.
    const std::optional<QString> moduleId = co_await OnboardingModuleScreen::open(this);
    if (!self || !moduleId)
        co_return;
    _stores.onboarding().start(moduleScenarioFor(*moduleId), 0);
    leave();
}

QCoro::Task<void> OnboardingCenterScreen::open(QWidget *context, AppStores &stores, bool showLater)
{
    Navigator *nav = context ? Navigator::of(context) : nullptr;
    if (!nav)
        co_return;
    auto *page = new OnboardingCenterScreen(stores, showLater);
    nav->push(page);
    // closed() comes from leave() or, failing that, from the destructor, so the wait ends
    // whichever way the page goes.
    SignalOrDestroyed waiter(page, &OnboardingCenterScreen::closed);
    co_await waiter;
}
