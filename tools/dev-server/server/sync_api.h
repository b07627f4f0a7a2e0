#pragma once

#include "dev_router.h"

class DevStore;

// "/sync/pull" pages a table's records newest first; "/sync/push" applies rows.
class SyncApi {
public:
    explicit SyncApi(DevStore &store) : _store(store) {}

    void addRoutes(DevRouter &router);
    // A push with a row that the check refuses is refused whole (422, its detail).
    void setWriteCheck(DevWriteCheck check) { _check = std::move(check); }

    static constexpr int kDefaultLimit = 500;
    static constexpr int kMaxLimit = 1000;

private:
    RestReply pull(const DevContext &c);
    RestReply push(const DevContext &c);

    DevStore &_store;
    DevWriteCheck _check;
};
