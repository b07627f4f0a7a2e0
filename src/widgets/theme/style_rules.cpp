/*
 * Formats sizes, margins, roles and states as style sheet fragments, which RuleList::add() joins
 * into rules.
 */
#include "widgets/theme/style_rules.h"

namespace theme::rules {

QString px(int pixels)
{
    return QStringLiteral("%1px").arg(pixels);
}

QString padding(const QMargins &m)
{
    return QStringLiteral("padding: %1 %2 %3 %4;").arg(px(m.top()), px(m.right()), px(m.bottom()), px(m.left()));
}

QString fixedSize(int width, int height)
{
    // Equal minimum and maximum pin the content box; padding and border come on top.
    return QStringLiteral("min-width: %1; max-width: %1; min-height: %2; max-height: %2;").arg(px(width), px(height));
}

QString sel(const char *type, Role role, const char *more)
{
    return QStringLiteral("%1[role=\"%2\"]%3").arg(QLatin1String(type), roleName(role), QLatin1String(more));
}

QString state(const char *name, const QString &value)
{
    return QStringLiteral("[%1=\"%2\"]").arg(QLatin1String(name), value);
}

void RuleList::add(const QString &selector, const QString &body)
{
    // Order matters: between equally specific selectors, the later rule wins.
    _css += selector + QStringLiteral(" { ") + body + QStringLiteral(" }\n");
}

}  // namespace theme::rules
