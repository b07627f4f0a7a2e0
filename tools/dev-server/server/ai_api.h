#pragma once

#include "dev_router.h"

class DevStore;

// "/ai/daily-summary", "/ai/monthly-analysis?month=N" and "/ai/yearly-report?year=Y":
// a fixed text built from the counts of the user's tasks and transactions, in the
// reply shape of the real model ({"content": "..."}).
class AiApi {
public:
    AiApi() = delete;

    static void addRoutes(DevRouter &router, DevStore &store);
};
