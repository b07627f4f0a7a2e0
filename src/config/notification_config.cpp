/*
 * Reads the settings file anew on each call and picks three texts from it, so an edit counts from
 * the next call on; a file that cannot be opened or parsed leaves the object empty and gives all
 * three defaults.
 */
#include "config/notification_config.h"

#include "config/server_config.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

QString textOr(const QJsonObject &settings, const char *key, const QString &fallback)
{
    // A number or a text of blanks also ends up empty here.
    const QString value = settings.value(QLatin1String(key)).toString().trimmed();
    return value.isEmpty() ? fallback : value;
}

}  // namespace

NotificationRegistration NotificationConfig::registration()
{
    QJsonObject settings;
    QFile file(ServerConfig::settingsPath());
    if (file.open(QIODevice::ReadOnly))
        settings = QJsonDocument::fromJson(file.readAll()).object();
    return {textOr(settings, "notification_app_name", defaultAppName),
            textOr(settings, "notification_app_user_model_id", defaultAppUserModelId),
            textOr(settings, "notification_activator_guid", defaultActivatorGuid)};
}
