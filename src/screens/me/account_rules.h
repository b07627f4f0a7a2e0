#pragma once

#include <QString>

// The account's roles: the sign-in page (signInRules), then the profile, avatar and password pages.
namespace theme::rules {

QString signInRules();
QString accountRules();

}  // namespace theme::rules
