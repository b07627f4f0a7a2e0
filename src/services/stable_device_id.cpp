/*
 * Picks the device id from three sources in turn: the machine, the stored preference, and a new
 * one made from the clock. Storage failures are logged, not thrown.
 */
#include "services/stable_device_id.h"

#include "services/preferences.h"
#include "utils/device_identity.h"

#include <QDebug>

#include <chrono>

namespace {

const QString kStableIdKey = QStringLiteral("stable_device_id");

}  // namespace

QString stableDeviceId(Preferences &preferences)
{
    if (const auto machine = getStableDeviceId())
        return *machine;
    try {
        const auto stored = preferences.getString(kStableIdKey);
        if (stored && !stored->isEmpty())
            return *stored;
    } catch (const std::exception &e) {
        qWarning().noquote() << "stableDeviceId: unreadable stored id:" << e.what();
    }
    using namespace std::chrono;
    const auto now = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    // 1700000000123456 µs gives native_1700000000123_456; the remainder is not zero-padded.
    const QString id = QStringLiteral("native_%1_%2").arg(now / 1000).arg(now % 1000);
    try {
        preferences.setString(kStableIdKey, id);
    } catch (const std::exception &e) {
        // The id is still returned, but the next call may make another.
        qWarning().noquote() << "stableDeviceId: cannot keep the generated id:" << e.what();
    }
    return id;
}
