#pragma once

#include <QString>

// The people area's roles: the search field, the dossier's header and insight, the relation chips.
namespace theme::rules {

QString peopleRules();

}  // namespace theme::rules
