/*
 * Holds the process's single set of platform services and hands out references to them. A getter
 * goes through lazy(), which builds the Linux default only when the slot is empty; a setter fills
 * the slot itself, so a service installed before the first lookup means the default is never
 * built. The slots are filled without a lock, so first lookups and replacements must not race
 * between threads.
 */
#include "platform/platform.h"

#include "platform/freedesktop_notification_backend.h"
#include "platform/keychain_secret_store.h"
#include "platform/linux_code_signature_verifier.h"
#include "platform/linux_device_info.h"
#include "platform/linux_script_launcher.h"
#include "platform/memory_secret_store.h"
#include "platform/network_information_connectivity.h"
#include "platform/system_clock.h"
#include "platform/system_time_zone_source.h"
#include "platform/system_timer_source.h"

#include <QCoreApplication>
#include <QDebug>

namespace {

// An empty slot means the service has not been asked for yet, or was reset.
struct Instances {
    std::unique_ptr<SecretStore> secretStore;
    std::unique_ptr<DeviceInfo> deviceInfo;
    std::unique_ptr<Connectivity> connectivity;
    std::unique_ptr<Clock> clock;
    std::unique_ptr<NotificationBackend> notificationBackend;
    std::unique_ptr<TimeZoneSource> timeZoneSource;
    std::unique_ptr<TimerSource> timerSource;
    std::unique_ptr<CodeSignatureVerifier> codeSignatureVerifier;
    std::unique_ptr<ScriptLauncher> scriptLauncher;
};

Instances &instances()
{
    static Instances all;
    // A static initialiser runs once, so reset() is registered a single time however often
    // instances() is called; the bool exists only to carry that call.
    static const bool cleanupRegistered = [] {
        // QObjects and D-Bus users should not outlive the application object.
        qAddPostRoutine(&Platform::reset);
        return true;
    }();
    Q_UNUSED(cleanupRegistered);
    return all;
}

// Returns the service in the slot, building a Default first when there is none. The slot deletes
// that Default through T, so T needs a virtual destructor. The reference holds until a setter or
// reset() empties the slot.
template <typename T, typename Default>
T &lazy(std::unique_ptr<T> &slot)
{
    if (!slot)
        slot = std::make_unique<Default>();
    return *slot;
}

}  // namespace

SecretStore &Platform::secretStore()
{
    return lazy<SecretStore, KeychainSecretStore>(instances().secretStore);
}

DeviceInfo &Platform::deviceInfo()
{
    return lazy<DeviceInfo, LinuxDeviceInfo>(instances().deviceInfo);
}

Connectivity &Platform::connectivity()
{
    return lazy<Connectivity, NetworkInformationConnectivity>(instances().connectivity);
}

Clock &Platform::clock()
{
    return lazy<Clock, SystemClock>(instances().clock);
}

NotificationBackend &Platform::notificationBackend()
{
    return lazy<NotificationBackend, FreedesktopNotificationBackend>(instances().notificationBackend);
}

TimeZoneSource &Platform::timeZoneSource()
{
    return lazy<TimeZoneSource, SystemTimeZoneSource>(instances().timeZoneSource);
}

TimerSource &Platform::timerSource()
{
    return lazy<TimerSource, SystemTimerSource>(instances().timerSource);
}

CodeSignatureVerifier &Platform::codeSignatureVerifier()
{
    return lazy<CodeSignatureVerifier, LinuxCodeSignatureVerifier>(instances().codeSignatureVerifier);
}

ScriptLauncher &Platform::scriptLauncher()
{
    return lazy<ScriptLauncher, LinuxScriptLauncher>(instances().scriptLauncher);
}

// As with the other setters, a null pointer just empties the slot, and the next lookup builds the
// default again.
void Platform::setCodeSignatureVerifier(std::unique_ptr<CodeSignatureVerifier> verifier)
{
    instances().codeSignatureVerifier = std::move(verifier);
}

void Platform::setScriptLauncher(std::unique_ptr<ScriptLauncher> launcher)
{
    instances().scriptLauncher = std::move(launcher);
}

void Platform::setSecretStore(std::unique_ptr<SecretStore> store)
{
    instances().secretStore = std::move(store);
}

void Platform::setDeviceInfo(std::unique_ptr<DeviceInfo> info)
{
    instances().deviceInfo = std::move(info);
}

void Platform::setConnectivity(std::unique_ptr<Connectivity> connectivity)
{
    instances().connectivity = std::move(connectivity);
}

void Platform::setClock(std::unique_ptr<Clock> clock)
{
    instances().clock = std::move(clock);
}

void Platform::setNotificationBackend(std::unique_ptr<NotificationBackend> backend)
{
    instances().notificationBackend = std::move(backend);
}

void Platform::setTimeZoneSource(std::unique_ptr<TimeZoneSource> source)
{
    instances().timeZoneSource = std::move(source);
}

void Platform::setTimerSource(std::unique_ptr<TimerSource> source)
{
    instances().timerSource = std::move(source);
}

QCoro::Task<bool> Platform::ensureWorkingSecretStore()
{
    // The probe must be finished before the store is replaced below, because the replacement
    // destroys the very object whose coroutine is running here.
    const bool works = co_await secretStore().probe();
    if (works)
        co_return true;
    qWarning().noquote()
        << "Platform: the system's secret store is not usable; sign-in will last for this session only";
    setSecretStore(std::make_unique<MemorySecretStore>());
    co_return false;
}

// Each slot is named here, so a service added to Instances needs its own line too; otherwise it
// would outlive the application object.
void Platform::reset()
{
    Instances &all = instances();
    all.secretStore.reset();
    all.deviceInfo.reset();
    all.connectivity.reset();
    all.clock.reset();
    all.notificationBackend.reset();
    all.timeZoneSource.reset();
    all.timerSource.reset();
    all.codeSignatureVerifier.reset();
    all.scriptLauncher.reset();
}
