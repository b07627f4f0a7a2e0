#pragma once

#include "platform/secret_store.h"

#include <chrono>

// Secrets in the system's keychain through QtKeychain (on Linux the freedesktop
// Secret Service over D-Bus), under the service name "QuillMoss". The insecure
// plain-text fallback of QtKeychain is never enabled.
//
// Reads, writes and removals wait as long as the keychain needs (it may ask the
// user to unlock it). Before relying on it, call probe() once at start-up: it
// writes, reads back and removes a probe entry with a time-out, and afterwards
// isAvailable() reports its answer. When the probe fails, use MemorySecretStore
// (Platform::ensureWorkingSecretStore does both).
//
// The store must outlive the operations it runs.
class KeychainSecretStore : public SecretStore {
public:
    static constexpr std::chrono::milliseconds kDefaultProbeTimeout{10000};

    explicit KeychainSecretStore(QString service = QStringLiteral("QuillMoss"),
                                 std::chrono::milliseconds probeTimeout = kDefaultProbeTimeout);

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<bool> write(QString key, QString value) override;
    QCoro::Task<bool> remove(QString key) override;

    // Before a probe: whether a D-Bus session bus is reachable. After one: its answer.
    // A keychain that reports it has no back end makes it false as well.
    bool isAvailable() const override;
    QCoro::Task<bool> probe() override;

    QString service() const { return _service; }

private:
    enum class State { Unknown, Usable, Unusable };

    QString _service;
    std::chrono::milliseconds _probeTimeout;
    State _state = State::Unknown;
};
