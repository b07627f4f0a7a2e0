#pragma once

#include <QString>

// The money area's roles: the statement, the entry form and the time range selector.
namespace theme::rules {

QString moneyRules();

}  // namespace theme::rules
