#pragma once

#include "dev_router.h"

#include <QJsonObject>

// The version check. By default the server offers the app's own version, so
// the app finds nothing to update; tests script other answers.
class AppApi {
public:
    void addRoutes(DevRouter &router);

    static QJsonObject defaultVersionInfo();
};
