#include "support/fake_secret_store.h"

QCoro::Task<std::optional<QString>> FakeSecretStore::read(QString key)
{
    if (_failing)
        co_return std::nullopt;
    co_return stored(key);
}

QCoro::Task<bool> FakeSecretStore::write(QString key, QString value)
{
    if (_failing)
        co_return false;
    _values.insert(key, value);
    co_return true;
}

QCoro::Task<bool> FakeSecretStore::remove(QString key)
{
    if (_failing)
        co_return false;
    _values.remove(key);
    co_return true;
}

std::optional<QString> FakeSecretStore::stored(const QString &key) const
{
    const auto found = _values.constFind(key);
    if (found == _values.cend())
        return std::nullopt;
    return *found;
}
