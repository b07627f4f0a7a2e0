#pragma once

#include <QString>

// The guide's roles: the spotlight's buttons.
namespace theme::rules {

QString guideRules();

}  // namespace theme::rules
