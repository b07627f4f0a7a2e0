/*
 * Joins the role rules of the feature areas into one string, which the theme code turns into a
 * style sheet or installs on the application.
 */
#include "app/app_theme.h"

#include "screens/guide/guide_rules.h"
#include "screens/me/account_rules.h"
#include "screens/money/money_rules.h"
#include "screens/people/people_rules.h"
#include "screens/tasks/task_rules.h"
#include "screens/today/today_rules.h"
#include "widgets/theme/theme.h"

#include <QApplication>
#include <QString>

namespace {

QString areaRules()
{
    using namespace theme::rules;
    // Of two equally specific Qt style rules the later wins, so the order can matter.
    return peopleRules() + taskRules() + moneyRules() + signInRules() + accountRules() + todayRules() + guideRules();
}

}  // namespace

QString appStyleSheet()
{
    return theme::applicationStyleSheet(areaRules());
}

void applyAppTheme(QApplication &app)
{
    theme::apply(app, areaRules());
}
