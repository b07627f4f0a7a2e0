/*
 * Builds the style sheet text for the guide's buttons from palette colours and the spotlight's
 * style record. Each rule is picked by a button's role, and the rules are collected in order and
 * returned as one string.
 */
#include "screens/guide/guide_rules.h"

#include "screens/guide/guide_styles.h"
#include "widgets/theme/style_rules.h"

namespace theme::rules {

QString guideRules()
{
    RuleList css;
    // The guide centre's quiet text buttons keep their colour in every state.
    css.add(sel("QPushButton", Role::QuietTextButton) + QStringLiteral(", ")
                + sel("QPushButton", Role::QuietTextButton, ":disabled"),
            QStringLiteral("color: %1;").arg(palette::textSecondary.css()));
    css.add(sel("QPushButton", Role::QuietTextButton, ":hover"),
            QStringLiteral("background: %1;").arg(palette::textSecondary.css(0.08)));
    // Has to come after the hover rule: a pressed button is usually hovered too, both selectors
    // weigh the same, and the later rule wins.
    css.add(sel("QPushButton", Role::QuietTextButton, ":pressed"),
            QStringLiteral("background: %1;").arg(palette::textSecondary.css(0.12)));

    // The guide's bubble.
    const theme::OnboardingOverlayStyle &guide = st::onboardingOverlay;
    // The disabled state is named because a selector with a state outweighs one without, so a
    // general disabled colour could win otherwise.
    css.add(sel("QPushButton", Role::GuideSkipButton) + QStringLiteral(", ")
                + sel("QPushButton", Role::GuideSkipButton, ":disabled"),
            QStringLiteral("color: %1;").arg(guide.skip.color.css()));
    css.add(sel("QPushButton", Role::GuideSkipButton),
            padding(guide.skipPadding)
                + QStringLiteral(" border-radius: %1; min-height: 0;").arg(px(guide.skipRadius)));
    css.add(sel("QPushButton", Role::GuideNextButton),
            padding(guide.nextPadding)
                + QStringLiteral(" border-radius: %1; min-height: 0;").arg(px(guide.nextRadius)));
    return css.text();
}

}  // namespace theme::rules
