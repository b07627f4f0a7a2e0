#include "app/app_theme.h"

#include "widgets/theme/account_rules.h"
#include "widgets/theme/guide_rules.h"
#include "widgets/theme/money_rules.h"
#include "widgets/theme/people_rules.h"
#include "widgets/theme/task_rules.h"
#include "widgets/theme/theme.h"
#include "widgets/theme/today_rules.h"

#include <QApplication>
#include <QString>

namespace {

QString areaRules()
{
    using namespace theme::rules;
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
