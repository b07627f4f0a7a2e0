#pragma once

#include "platform/clock.h"
#include "platform/connectivity.h"
#include "platform/device_info.h"
#include "platform/notification_backend.h"
#include "platform/secret_store.h"
#include "platform/time_zone_source.h"
#include "platform/timer_source.h"

#include <QCoro/QCoroTask>

#include <memory>

// The process's platform services. Each is created on first use as the Linux one
// (KeychainSecretStore, LinuxDeviceInfo, NetworkInformationConnectivity,
// SystemClock, FreedesktopNotificationBackend, SystemTimeZoneSource, SystemTimerSource); start-up and tests may install others with the setters. Replacing
// a service destroys the old one: do it before anyone holds a reference.
// The instances are dropped when the application object goes away.
class Platform {
public:
    static SecretStore &secretStore();
    static DeviceInfo &deviceInfo();
    static Connectivity &connectivity();
    static Clock &clock();
    static NotificationBackend &notificationBackend();
    static TimeZoneSource &timeZoneSource();
    static TimerSource &timerSource();

    static void setSecretStore(std::unique_ptr<SecretStore> store);
    static void setDeviceInfo(std::unique_ptr<DeviceInfo> info);
    static void setConnectivity(std::unique_ptr<Connectivity> connectivity);
    static void setClock(std::unique_ptr<Clock> clock);
    static void setNotificationBackend(std::unique_ptr<NotificationBackend> backend);
    static void setTimeZoneSource(std::unique_ptr<TimeZoneSource> source);
    // Timers made before the change keep the source they were made with.
    static void setTimerSource(std::unique_ptr<TimerSource> source);

    // Probes the current secret store; when it does not work, logs why and installs a
    // MemorySecretStore, so a sign-in lasts for this session and nothing is kept in
    // clear text. True when the store in place passed its probe, false when it
    // was replaced.
    // Call at start-up, before anything reads a secret.
    static QCoro::Task<bool> ensureWorkingSecretStore();

    // Drops every instance; the next use creates the default again.
    static void reset();
};
