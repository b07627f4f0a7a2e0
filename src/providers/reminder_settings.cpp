/*
 * Reads each reminder switch from its own key through flagOn(), which settles the default for
 * both.
 */
#include "providers/reminder_settings.h"

#include "services/preference_type_error.h"
#include "services/preferences.h"

bool ReminderSettings::showsTaskReminders() const
{
    return flagOn(taskKey);
}

bool ReminderSettings::showsAnniversaryReminders() const
{
    return flagOn(anniversaryKey);
}

bool ReminderSettings::flagOn(const QString &key) const
{
    try {
        return _preferences.getBool(key).value_or(true);
    } catch (const PreferenceTypeError &) {
        // Only a wrong type ends here; other exceptions reach the caller.
        return true;
    }
}
