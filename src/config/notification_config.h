#pragma once

#include "platform/notification_backend.h"

#include <QString>

// The desktop notification registration, read from the settings file (the one
// that holds the server base URL): "notification_app_name",
// "notification_app_user_model_id" and "notification_activator_guid". A key that
// is missing or not a non-empty text keeps its default.
class NotificationConfig {
public:
    NotificationConfig() = delete;

    static inline const QString defaultAppName = QStringLiteral("QuillMoss");
    static inline const QString defaultAppUserModelId = QStringLiteral("com.quillmoss.app");
    static inline const QString defaultActivatorGuid = QStringLiteral("{98D45BEA-016B-4594-B202-8F6B721E3E48}");

    static NotificationRegistration registration();
};
