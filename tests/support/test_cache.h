#pragma once

class LocalDatabase;

namespace test {

// The services that keep a local cache.
enum class CacheUsers { All, Persons, Tasks, Transactions, Sync };

// Gives `db` to the services that keep a cache (people, tasks, money, sync),
// or to one of them. The only place a test hands a service its cache.
void useCache(LocalDatabase &db, CacheUsers users = CacheUsers::All);
// The services go back to the process-wide cache.
void dropCache();
// After every test the services go back, so no test's cache leaks into the next.
void dropCacheAfterEachTest();

}  // namespace test
