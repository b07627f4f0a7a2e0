/*
 * Writes the style sheet rules for the Today tab, the AI summary's tabs and the pomodoro sheet.
 * Each helper adds its rules to one RuleList, with sizes from the style records and colours from
 * the palette, and todayRules() returns the joined text. A rule finds its widgets by class and
 * role, some also by a state or property, so a widget without the matching role is left unstyled
 * by it.
 */
#include "screens/today/today_rules.h"

#include "screens/today/pomodoro_styles.h"
#include "screens/today/summary_styles.h"
#include "screens/today/today_styles.h"
#include "widgets/theme/metrics.h"
#include "widgets/theme/style_rules.h"

#include <QColor>

#include <utility>

namespace theme::rules {

namespace m = metrics;

namespace {

void addTodayScreenRules(RuleList &css)
{
    const theme::TodayScreenStyle &today = st::todayScreen;
    css.add(sel("QFrame", Role::TodayCard),
            QStringLiteral("background: %1; border: %2 solid %3; border-radius: %4;")
                .arg(palette::surface.css(), px(m::hairline), palette::divider.css(), px(today.cardRadius)));
    // These keys must equal the quadrant keys that QuadrantCard sets as state on its stripe; a
    // stripe with another key gets no colour from here.
    const std::pair<const char *, ColorToken> quadrants[] = {
        {"important_urgent", palette::quadrantUrgentImportant},
        {"important_not_urgent", palette::quadrantImportant},
        {"unimportant_urgent", palette::quadrantUrgent},
        {"unimportant_not_urgent", palette::quadrantNeither},
    };
    for (const auto &[key, color] : quadrants) {
        css.add(sel("QWidget", Role::TodayStripe) + state("quadrant", QLatin1String(key)),
                QStringLiteral("background: %1; border-radius: %2;").arg(color.css(), px(today.stripeRadius)));
    }
    // The gradient runs from the card's surface colour at zero opacity to the same colour in full,
    // so the last row seems to sink into the card.
    css.add(sel("QLabel", Role::TodayFade),
            QStringLiteral(
                "color: %1; border: none; background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %2, stop:1 %3);")
                .arg(palette::textHint.css(), palette::surface.css(0), palette::surface.css()));
    // A radius of half the button's size makes it round: 40 would give 20. The pomodoro button
    // below does the same.
    css.add(sel("QToolButton", Role::TodayHeaderButton),
            QStringLiteral("border: none; border-radius: %1; color: %2; background: transparent;")
                .arg(px(today.headerButton / 2), palette::text.css()));
    css.add(sel("QToolButton", Role::TodayHeaderButton, ":hover"),
            QStringLiteral("background: %1;").arg(palette::primary.css(0.08)));
    css.add(sel("QPushButton", Role::PomodoroButton),
            QStringLiteral("background: %1; border: none; border-radius: %2; color: %3;")
                .arg(palette::primary.css(), px(today.pomodoro / 2), palette::onPrimary.css()));
}

// The review's tabs on its coloured header.
void addSummaryRules(RuleList &css)
{
    const theme::AISummaryScreenStyle &summary = st::aiSummaryScreen;
    css.add(
        sel("QPushButton", Role::SummaryTab),
        QStringLiteral("background: transparent; color: %1; border: none; border-radius: 0; min-height: 0; padding: 0;")
            .arg(summary.tab.color.css(0.54)));
    // Selection changes only the text colour, from 54% to full opacity, and hover only the
    // background, so a selected tab under the mouse keeps both.
    css.add(sel("QPushButton", Role::SummaryTab, "[selected=\"true\"]"),
            QStringLiteral("color: %1;").arg(summary.tab.color.css()));
    css.add(sel("QPushButton", Role::SummaryTab, ":hover"),
            QStringLiteral("background: %1;").arg(palette::onPrimary.css(0.08)));
}

// The pomodoro sheet: the main button takes the phase's colour.
void addPomodoroRules(RuleList &css)
{
    const theme::PomodoroSheetStyle &pomodoro = st::pomodoroSheet;
    css.add(sel("QPushButton", Role::PomodoroSideButton),
            QStringLiteral("background: %1; border: none; border-radius: %2; padding: 0; %3")
                .arg(palette::primaryTint.css(), px(pomodoro.sideButton / 2),
                     fixedSize(pomodoro.sideButton, pomodoro.sideButton)));
    css.add(sel("QPushButton", Role::PomodoroSideButton, ":hover"),
            QStringLiteral("background: %1;").arg(palette::primary.css(0.16)));
    // No background here: it comes from the phase rules below, so the button needs its phase state
    // set to be filled.
    css.add(sel("QPushButton", Role::PomodoroMainButton),
            QStringLiteral("color: %1; border: none; border-radius: %2; padding: 0; %3")
                .arg(palette::onPrimary.css(), px(pomodoro.mainHeight / 2),
                     fixedSize(pomodoro.mainWidth, pomodoro.mainHeight)));
    const std::pair<const char *, ColorToken> phases[] = {{"focus", palette::primary}, {"break", palette::success}};
    for (const auto &[phase, color] : phases) {
        const QString button = sel("QPushButton", Role::PomodoroMainButton) + state("phase", QLatin1String(phase));
        css.add(button, QStringLiteral("background: %1;").arg(color.css()));
        // QColor::darker(110) divides the colour's brightness by 1.1, so a value of 220 becomes
        // 200 while the button is held down.
        css.add(button + QStringLiteral(":pressed"),
                QStringLiteral("background: %1;").arg(ColorToken::cssOf(color.color().darker(110))));
    }
}

}  // namespace

QString todayRules()
{
    // The three helpers write for different roles, so their order has no effect; within a helper,
    // the base rule stands before its hover or pressed variant.
    RuleList css;
    addTodayScreenRules(css);
    addSummaryRules(css);
    addPomodoroRules(css);
    return css.text();
}

}  // namespace theme::rules
