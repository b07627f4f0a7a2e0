#pragma once

#include "dev_router.h"

class DevStore;

// "/sync/pull" pages a table's records newest first; "/sync/push" applies rows.
class SyncApi {
public:
    explicit SyncApi(DevStore &store) : _store(store) {}

    void addRoutes(DevRouter &router);

    static constexpr int kDefaultLimit = 500;
    static constexpr int kMaxLimit = 1000;

private:
    RestReply pull(const DevContext &c);
    RestReply push(const DevContext &c);

    DevStore &_store;
};
