#pragma once

#include "dev_router.h"

class DevStore;

// The people routes beyond the generic collections: "/persons/search",
// "/person-relations/network/{id}" (the relations around a person, breadth
// first up to "depth") and "/person-relations/path/{from}/{to}" (a shortest
// chain of relations between two people). Relations count in both directions.
class PeopleApi {
public:
    PeopleApi() = delete;

    // The handlers hold only the store, which outlives the router.
    static void addRoutes(DevRouter &router, DevStore &store);

    static constexpr int kMaxDepth = 4;
};
