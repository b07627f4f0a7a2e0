#pragma once

#include "widgets/theme/icons.h"

#include <QString>

// One entry of a navigation rail or bar.
struct NavigationDestination {
    QString label;
    icons::Icon icon;
};
