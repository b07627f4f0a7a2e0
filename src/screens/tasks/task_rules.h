#pragma once

#include <QString>

// The task area's roles: the task screen's bar and search field.
namespace theme::rules {

QString taskRules();

}  // namespace theme::rules
