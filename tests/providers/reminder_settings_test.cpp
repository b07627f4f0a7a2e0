/*
 * Checks that each kind of reminder shows unless its own key holds the boolean false. One settings
 * object serves all cases while the stored values change beneath it, so its answers must follow
 * the preferences as they stand now.
 */
#include "providers/reminder_settings.h"
#include "services/preferences.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <functional>

TEST(ReminderSettings, OnlyAStoredFalseTurnsAKindOff)
{
    // The text "false" and the number 0 are not booleans, so both leave reminders on, just like an
    // absent key.
    const struct {
        const char *what;
        std::function<void(Preferences &, const QString &)> store;
        bool shown;
    } cases[] = {
        {"absent", [](Preferences &, const QString &) {}, true},
        {"true", [](Preferences &p, const QString &key) { p.setBool(key, true); }, true},
        {"false", [](Preferences &p, const QString &key) { p.setBool(key, false); }, false},
        {"a text", [](Preferences &p, const QString &key) { p.setString(key, QStringLiteral("false")); }, true},
        {"a number", [](Preferences &p, const QString &key) { p.setInt(key, 0); }, true},
    };
    QTemporaryDir dir;
    Preferences preferences(dir.filePath(QStringLiteral("preferences.json")));
    const ReminderSettings settings(preferences);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        preferences.remove(ReminderSettings::taskKey);
        preferences.remove(ReminderSettings::anniversaryKey);
        c.store(preferences, ReminderSettings::taskKey);
        EXPECT_EQ(settings.showsTaskReminders(), c.shown);
        EXPECT_TRUE(settings.showsAnniversaryReminders());

        // Back to absent, so that the second half shows the anniversary key acting alone.
        preferences.remove(ReminderSettings::taskKey);
        c.store(preferences, ReminderSettings::anniversaryKey);
        EXPECT_TRUE(settings.showsTaskReminders());
        EXPECT_EQ(settings.showsAnniversaryReminders(), c.shown);
    }
}
