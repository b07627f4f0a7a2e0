#include "utils/colors/palette.h"
#include "widgets/theme/metrics.h"
#include "widgets/theme/style_rules.h"

namespace theme::rules {

namespace pal = palette;
namespace m = metrics;

QString pageRules()
{
    RuleList css;
    const QString hairlineDivider = QStringLiteral("%1 solid %2").arg(px(m::hairline), pal::divider.css());
    css.add(sel("QWidget", Role::Page), QStringLiteral("background: %1;").arg(pal::page.css()));
    css.add(sel("QWidget", Role::Surface), QStringLiteral("background: %1;").arg(pal::surface.css()));
    css.add(sel("QWidget", Role::Card),
            QStringLiteral("background: %1; border: %2; border-radius: %3;")
                .arg(pal::surface.css(), hairlineDivider, px(m::radiusMedium)));
    css.add(sel("QWidget", Role::FlatCard),
            QStringLiteral("background: %1; border: none; border-radius: %2;")
                .arg(pal::surface.css(), px(m::radiusMedium)));
    css.add(sel("QWidget", Role::Divider), QStringLiteral("background: %1;").arg(pal::divider.css()));
    css.add(sel("QScrollArea", Role::ClearScroll, " > QWidget > QWidget"), QStringLiteral("background: transparent;"));
    return css.text();
}

}  // namespace theme::rules
