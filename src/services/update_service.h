#pragma once

#include "models/update_info.h"

#include <QCoro/QCoroTask>

#include <optional>

// Asks the server whether a newer release exists; each check is one
// unauthenticated request. One per run (AppServices owns it).
class UpdateService {
public:
    UpdateService() = default;
    UpdateService(const UpdateService &) = delete;
    UpdateService &operator=(const UpdateService &) = delete;

    // The whole exchange, body included (tests shorten it).
    int timeoutMs = 8000;

    // GET <base URL>/app/version. None for any status but 200, a body that is no
    // JSON object (read strictly, as every reply is), and every failure; never
    // throws and logs nothing.
    QCoro::Task<std::optional<UpdateInfo>> check();
};
