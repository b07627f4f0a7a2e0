#pragma once

#include "dev_router.h"

class DevStore;

// Money routes beyond the generic collections: server-computed account
// balances, statements and transaction counts, period summaries, the shared
// ("system") categories, and a small rule-based reader of one line of text.
// Registered before the collections so its "/accounts" and
// "/transaction-categories" routes win.
class MoneyApi {
public:
    MoneyApi() = delete;

    // Seeds the shared categories into the store (once) and adds the routes.
    static void addRoutes(DevRouter &router, DevStore &store);

    // The detail of a refused write: with `fields` written to row `id` of
    // `table` (a new row when `id` is empty), the user's amounts would no
    // longer add up in 64-bit cents. Empty when the write may go ahead, and
    // for tables that hold no amounts.
    static QString unsummableWrite(const DevStore &store, const QString &userId, const QString &table,
                                   const QString &id, const QJsonObject &fields);

    // Ids of the seeded categories the line reader answers with.
    static inline const QString foodCategoryId = QStringLiteral("sys-food");
    static inline const QString salaryCategoryId = QStringLiteral("sys-salary");
};
