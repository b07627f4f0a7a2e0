#pragma once

#include <QString>

// The today area's roles: the quadrant cards, the pomodoro and the AI summary.
namespace theme::rules {

QString todayRules();

}  // namespace theme::rules
