/*
 * Runs each keychain operation as a QtKeychain job awaited as a coroutine. The public methods
 * build a job with makeJob and pass it to execute, which starts it, waits for its finish and
 * copies the result into an Outcome, so nothing reads the job afterwards. _state remembers what
 * has been learnt about the keychain: probe() settles it either way, while a read, write or
 * removal can only turn it to Unusable.
 */
#include "platform/keychain_secret_store.h"

#include <QCoro/QCoroSignal>
#include <QDBusConnection>
#include <QDebug>
#include <QUuid>
#include <qt6keychain/keychain.h>

#include <memory>

namespace {

using namespace std::chrono_literals;

// A negative time-out makes QCoro wait without a limit, which leaves the user time to unlock the
// keychain.
constexpr auto kNoLimit = -1ms;
const QString kProbeKey = QStringLiteral("quillmoss_probe");

// QCoro resumes from a queued call on the job, so the job may only go away later.
struct JobDeleter {
    void operator()(QKeychain::Job *job) const { job->deleteLater(); }
};
using JobPtr = std::unique_ptr<QKeychain::Job, JobDeleter>;

template <typename Job>
std::unique_ptr<Job, JobDeleter> makeJob(const QString &service, const QString &key)
{
    std::unique_ptr<Job, JobDeleter> job(new Job(service));
    // The result is read after the finished signal, so the job must not delete itself; JobPtr owns
    // it instead.
    job->setAutoDelete(false);
    job->setInsecureFallback(false);  // never plain text
    job->setKey(key);
    return job;
}

// An operation that timed out has finished false and is neither ok() nor notFound(), although
// error still says NoError. Test through these methods, not through error alone.
struct Outcome {
    bool finished = false;
    QKeychain::Error error = QKeychain::NoError;
    QString errorText;
    QString text;

    bool ok() const { return finished && error == QKeychain::NoError; }
    bool notFound() const { return finished && error == QKeychain::EntryNotFound; }
    QString reason() const
    {
        if (!finished)
            return QStringLiteral("no answer in time");
        return errorText.isEmpty() ? QStringLiteral("error %1").arg(int(error)) : errorText;
    }
};

QCoro::Task<Outcome> execute(JobPtr job, std::chrono::milliseconds timeout)
{
    // Listen before starting, so an early finish is not missed.
    auto finished = qCoro(job.get(), &QKeychain::Job::finished, timeout);
    job->start();
    const auto signalled = co_await std::move(finished);
    Outcome outcome;
    if (!signalled) {
        // Still running: deleting it now would pull it from under the back end.
        QKeychain::Job *running = job.release();
        // Ownership was given up above, so the job now has to delete itself when it ends.
        running->setAutoDelete(true);
        co_return outcome;
    }
    outcome.finished = true;
    outcome.error = job->error();
    outcome.errorText = job->errorString();
    if (const auto *reader = qobject_cast<QKeychain::ReadPasswordJob *>(job.get()))
        outcome.text = reader->textData();
    co_return outcome;
}

bool sessionBusReachable()
{
    return QDBusConnection::sessionBus().isConnected();
}

}  // namespace

KeychainSecretStore::KeychainSecretStore(QString service, std::chrono::milliseconds probeTimeout)
    : _service(std::move(service)), _probeTimeout(probeTimeout)
{}

bool KeychainSecretStore::isAvailable() const
{
    if (_state != State::Unknown)
        return _state == State::Usable;
    return sessionBusReachable();
}

QCoro::Task<std::optional<QString>> KeychainSecretStore::read(QString key)
{
    const Outcome outcome = co_await execute(makeJob<QKeychain::ReadPasswordJob>(_service, key), kNoLimit);
    if (outcome.ok())
        co_return outcome.text;
    // A missing entry is an ordinary answer and is not logged; the caller gets none for it as for
    // a failure.
    if (!outcome.notFound()) {
        // Only a missing back end marks the store unusable. Other errors concern this one
        // operation and leave the state as it was.
        if (outcome.error == QKeychain::NoBackendAvailable)
            _state = State::Unusable;
        qWarning().noquote() << "KeychainSecretStore: read of" << key << "failed:" << outcome.reason();
    }
    co_return std::nullopt;
}

QCoro::Task<bool> KeychainSecretStore::write(QString key, QString value)
{
    auto job = makeJob<QKeychain::WritePasswordJob>(_service, key);
    job->setTextData(value);
    const Outcome outcome = co_await execute(std::move(job), kNoLimit);
    if (outcome.ok())
        co_return true;
    if (outcome.error == QKeychain::NoBackendAvailable)
        _state = State::Unusable;
    qWarning().noquote() << "KeychainSecretStore: write of" << key << "failed:" << outcome.reason();
    co_return false;
}

QCoro::Task<bool> KeychainSecretStore::remove(QString key)
{
    const Outcome outcome = co_await execute(makeJob<QKeychain::DeletePasswordJob>(_service, key), kNoLimit);
    // An entry that was not there counts as removed, so removing twice succeeds.
    if (outcome.ok() || outcome.notFound())
        co_return true;
    if (outcome.error == QKeychain::NoBackendAvailable)
        _state = State::Unusable;
    qWarning().noquote() << "KeychainSecretStore: removal of" << key << "failed:" << outcome.reason();
    co_return false;
}

QCoro::Task<bool> KeychainSecretStore::probe()
{
    // Checked first, so that without a bus the answer comes at once instead of after a time-out.
    if (!sessionBusReachable()) {
        qWarning().noquote() << "KeychainSecretStore: no D-Bus session bus, the secret store cannot be reached";
        _state = State::Unusable;
        co_return false;
    }

    // A fresh random value each time, so an entry left by an earlier probe cannot pass for the one
    // written now.
    const QString value = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QString failure;

    auto writer = makeJob<QKeychain::WritePasswordJob>(_service, kProbeKey);
    writer->setTextData(value);
    const Outcome written = co_await execute(std::move(writer), _probeTimeout);
    if (!written.ok()) {
        failure = QStringLiteral("write: ") + written.reason();
    } else {
        const Outcome readBack =
            co_await execute(makeJob<QKeychain::ReadPasswordJob>(_service, kProbeKey), _probeTimeout);
        if (!readBack.ok())
            failure = QStringLiteral("read: ") + readBack.reason();
        else if (readBack.text != value)
            failure = QStringLiteral("read: a different value came back");
        // Runs even when reading back failed, so that the probe entry is not left behind. Its own
        // error is reported only if nothing failed before it.
        const Outcome removed =
            co_await execute(makeJob<QKeychain::DeletePasswordJob>(_service, kProbeKey), _probeTimeout);
        if (failure.isEmpty() && !removed.ok() && !removed.notFound())
            failure = QStringLiteral("remove: ") + removed.reason();
    }

    if (!failure.isEmpty())
        qWarning().noquote() << "KeychainSecretStore: the secret store does not work (" + failure + ")";
    // The three steps each have their own time-out, so with the default of 10 s the answer may
    // take about 30 s.
    _state = failure.isEmpty() ? State::Usable : State::Unusable;
    co_return failure.isEmpty();
}
