/*
 * Shows one card per module tour and hands the tapped card's id back to whoever awaits open().
 * Cards and the back button both end in leave(), with an id or without one. It announces the id
 * first, then closed(), and then pops the page; the destructor emits closed() if leave() never
 * ran.
 */
#include "screens/guide/onboarding_module_screen.h"

#include "screens/guide/guide_styles.h"
#include "screens/guide/onboarding_card.h"
#include "screens/guide/onboarding_module.h"
#include "utils/signal_or_destroyed.h"
#include "widgets/navigator.h"
#include "widgets/page_frame.h"
#include "widgets/page_frame_style.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <memory>

namespace {

const theme::OnboardingPagesStyle &kSt = st::onboardingPages;

}  // namespace

OnboardingModuleScreen::OnboardingModuleScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("onboardingModuleScreen"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    auto *frame = new PageFrame(QStringLiteral("分模块了解"), this, st::pageFramePlain);
    root->addWidget(frame);
    connect(frame, &PageFrame::backRequested, this, [this] { leave(std::nullopt); });

    frame->addText(QStringLiteral("挑一个单独看，随时可重看"), kSt.intro)->setObjectName(QStringLiteral("moduleIntro"));
    frame->addSpacing(kSt.introGap);
    for (const OnboardingModule &module : onboardingModules()) {
        auto *card = new OnboardingCard(module.icon, module.title, module.subtitle, false);
        card->setObjectName(QStringLiteral("module.") + module.id);
        // The id is captured by value, so the handler does not rely on the loop variable.
        connect(card, &OnboardingCard::clicked, this, [this, id = module.id] { leave(id); });
        frame->addWidget(card);
        frame->addSpacing(kSt.cardGap);
    }
}

OnboardingModuleScreen::~OnboardingModuleScreen()
{
    if (!_closed) {
        _closed = true;
        Q_EMIT closed();
    }
}

void OnboardingModuleScreen::leave(std::optional<QString> moduleId)
{
    // Only the first call counts: a later tap or back cannot change the result or pop a second
    // time.
    if (_closed)
        return;
    _closed = true;
    // Set before the signals, so a slot that calls result() already sees the choice.
    _result = std::move(moduleId);
    // Signals first: an awaiter bound to this page must see them before the
    // navigator schedules the page's deletion.
    if (_result)
        Q_EMIT moduleChosen(*_result);
    // Has to follow moduleChosen: this signal ends the wait in open(), which then reads the id
    // that moduleChosen stored.
    Q_EMIT closed();
    Navigator *nav = Navigator::of(this);
    if (nav && nav->currentPage() == this)
        nav->pop();
}

QCoro::Task<std::optional<QString>> OnboardingModuleScreen::open(QWidget *context)
{
    Navigator *nav = context ? Navigator::of(context) : nullptr;
    if (!nav)
        co_return std::nullopt;
    auto *page = new OnboardingModuleScreen;
    // Shared by the slot and the coroutine, so the id can be read after the wait even if the page,
    // and its result(), are gone. It stays empty when the page closes without a choice.
    auto chosen = std::make_shared<std::optional<QString>>();
    connect(page, &OnboardingModuleScreen::moduleChosen, page, [chosen](const QString &id) { *chosen = id; });
    nav->push(page);
    SignalOrDestroyed waiter(page, &OnboardingModuleScreen::closed);
    co_await waiter;
    co_return std::optional<QString>(*chosen);
}
