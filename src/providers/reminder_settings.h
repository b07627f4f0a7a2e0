#pragma once

#include <QString>

class Preferences;

// Which kinds of due reminder the user wants shown in the window, from the
// preferences "notify_task" and "notify_anniversary". A flag that is absent, or
// not a boolean, reads as on.
class ReminderSettings {
public:
    explicit ReminderSettings(const Preferences &preferences) : _preferences(preferences) {}

    bool showsTaskReminders() const;
    bool showsAnniversaryReminders() const;

    static inline const QString taskKey = QStringLiteral("notify_task");
    static inline const QString anniversaryKey = QStringLiteral("notify_anniversary");

private:
    bool flagOn(const QString &key) const;

    const Preferences &_preferences;
};
