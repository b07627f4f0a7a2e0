/*
 * Keeps secrets in memory only, so they are lost with this object; the coroutines finish without
 * suspending.
 */
#include "platform/memory_secret_store.h"

QCoro::Task<std::optional<QString>> MemorySecretStore::read(QString key)
{
    const auto found = _values.constFind(key);
    if (found == _values.cend())
        co_return std::nullopt;
    co_return *found;
}

QCoro::Task<bool> MemorySecretStore::write(QString key, QString value)
{
    _values.insert(key, value);
    co_return true;
}

QCoro::Task<bool> MemorySecretStore::remove(QString key)
{
    // Removing an absent key succeeds too.
    _values.remove(key);
    co_return true;
}
