#pragma once

#include "platform/secret_store.h"

#include <QHash>

// An in-memory secret store for tests. setFailing(true) makes every operation fail
// (reads give none, writes and removals false) and the probe answer false.
class FakeSecretStore : public SecretStore {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<bool> write(QString key, QString value) override;
    QCoro::Task<bool> remove(QString key) override;
    bool isAvailable() const override { return !_failing; }

    void setFailing(bool failing) { _failing = failing; }

    // What the store holds, for checks.
    std::optional<QString> stored(const QString &key) const;
    void put(const QString &key, const QString &value) { _values.insert(key, value); }
    int size() const { return int(_values.size()); }

private:
    QHash<QString, QString> _values;
    bool _failing = false;
};
