#pragma once

#include <QString>

class Preferences;

// The id this computer registers under: the machine id form when readable, else
// the id kept under "stable_device_id" (generated once as "native_<ms>_<µs>").
// Never empty.
QString stableDeviceId(Preferences &preferences);
