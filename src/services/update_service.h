#pragma once

#include "models/update_info.h"

#include <QCoro/QCoroTask>

#include <optional>

// Asks the server whether a newer release exists. Stateless; each check is one
// unauthenticated request.
class UpdateService {
public:
    UpdateService() = delete;

    // The whole exchange, body included (tests shorten it).
    static inline int timeoutMs = 8000;

    // GET <base URL>/app/version. None for any status but 200, a body that is no
    // JSON object, and every failure; never throws and logs nothing.
    static QCoro::Task<std::optional<UpdateInfo>> check();
};
