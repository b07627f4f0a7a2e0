/*
 * Points the singleton services that keep a local cache at a test's own LocalDatabase and takes it
 * away again. useCache hands the pointer to one chosen service or to the whole group, while
 * dropCache sends null to the whole group, whatever was chosen before. The listener runs dropCache
 * when each test ends.
 */
#include "support/test_cache.h"

#include "services/local_database.h"
#include "services/person_service.h"
#include "services/sync_manager.h"
#include "services/task_service.h"
#include "services/transaction_service.h"

#include <gtest/gtest.h>

namespace test {

namespace {

void give(LocalDatabase *db, CacheUsers users)
{
    const bool all = users == CacheUsers::All;
    if (all || users == CacheUsers::Persons)
        PersonService::instance().setDatabase(db);
    if (all || users == CacheUsers::Tasks)
        TaskService::instance().setDatabase(db);
    if (all || users == CacheUsers::Transactions)
        TransactionService::instance().setDatabase(db);
    if (all || users == CacheUsers::Sync)
        SyncManager::instance().setDatabase(db);
}

class DropCacheListener : public testing::EmptyTestEventListener {
    void OnTestEnd(const testing::TestInfo &) override { dropCache(); }
};

}  // namespace

void useCache(LocalDatabase &db, CacheUsers users)
{
    give(&db, users);
}

void dropCache()
{
    give(nullptr, CacheUsers::All);
}

void dropCacheAfterEachTest()
{
    // googletest takes ownership of the appended listener and deletes it.
    testing::UnitTest::GetInstance()->listeners().Append(new DropCacheListener);
}

}  // namespace test
