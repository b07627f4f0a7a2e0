/*
 * Builds the style sheet text for page backgrounds, surfaces, cards, dividers and see-through
 * scroll areas, collecting the rules in a local RuleList and returning them as one string.
 */
#include "utils/colors/palette.h"
#include "widgets/theme/metrics.h"
#include "widgets/theme/style_rules.h"

namespace theme::rules {

namespace m = metrics;

QString pageRules()
{
    RuleList css;
    // Border shorthand for the outlined card; the divider token 0xFFECECE6 becomes
    // rgba(236,236,230,255) in it.
    const QString hairlineDivider = QStringLiteral("%1 solid %2").arg(px(m::hairline), palette::divider.css());
    css.add(sel("QWidget", Role::Page), QStringLiteral("background: %1;").arg(palette::page.css()));
    css.add(sel("QWidget", Role::Surface), QStringLiteral("background: %1;").arg(palette::surface.css()));
    css.add(sel("QWidget", Role::Card),
            QStringLiteral("background: %1; border: %2; border-radius: %3;")
                .arg(palette::surface.css(), hairlineDivider, px(m::radiusMedium)));
    css.add(sel("QWidget", Role::FlatCard),
            QStringLiteral("background: %1; border: none; border-radius: %2;")
                .arg(palette::surface.css(), px(m::radiusMedium)));
    css.add(sel("QWidget", Role::Divider), QStringLiteral("background: %1;").arg(palette::divider.css()));
    // The two child steps go through the scroll area's viewport to the content widget, so the
    // content paints no background of its own.
    css.add(sel("QScrollArea", Role::ClearScroll, " > QWidget > QWidget"), QStringLiteral("background: transparent;"));
    return css.text();
}

}  // namespace theme::rules
