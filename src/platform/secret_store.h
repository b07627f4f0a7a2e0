#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

// The system's store for secrets (the bearer token, the remembered password).
// Operations never throw: a failure reads as none or answers false, and is logged
// without the secret.
class SecretStore {
public:
    virtual ~SecretStore() = default;

    // None when the key has no entry or the store failed.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<bool> write(QString key, QString value) = 0;
    // True when the entry is gone afterwards (also when there was none).
    virtual QCoro::Task<bool> remove(QString key) = 0;

    // False once the store is known not to work; cheap, never blocks.
    virtual bool isAvailable() const = 0;

    // Proves the store works by really using it; isAvailable() follows the answer.
    // The default trusts isAvailable().
    virtual QCoro::Task<bool> probe() { co_return isAvailable(); }
};
