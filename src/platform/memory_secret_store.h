#pragma once

#include "platform/secret_store.h"

#include <QHash>

// Secrets held in this process only: the fallback when the system's store does not
// work, so a sign-in lasts for the running session and nothing is written in clear.
class MemorySecretStore : public SecretStore {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<bool> write(QString key, QString value) override;
    QCoro::Task<bool> remove(QString key) override;
    bool isAvailable() const override { return true; }

private:
    QHash<QString, QString> _values;
};
